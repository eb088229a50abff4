#pragma once
// The compound-file (OLE2) container of an .xls workbook, through libgsf:
// reading the workbook stream and the streams beside it, and writing a new
// container atomically. Nothing here knows about BIFF records.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace spreadsheet::xls {

struct NamedStream {
    std::string name;
    std::vector<std::byte> data;
};

struct CompoundContent {
    std::vector<std::byte> workbook;   // the "Workbook" stream, or else the "Book" stream
    std::vector<NamedStream> others;   // other top-level streams (document properties, ...)
};

// Fails with an XlsError (Italian text) when the file is no compound file, is a
// damaged one, has no workbook stream, or cannot be read. Which BIFF version
// the stream holds is left to its BOF record.
CompoundContent ReadCompoundFile(const std::string& path);
CompoundContent ReadCompoundMemory(std::span<const std::byte> bytes);

// True when `head` begins with the compound file's signature, or with the
// beginning record of an older Excel file (2.x to 4.x), which is a bare record
// stream: both are .xls files to the loader, which refuses the older ones.
bool StartsAsCompoundFile(std::span<const unsigned char> head);
bool StartsAsBareBiff(std::span<const unsigned char> head);

// What a compound file holds, told by its directory alone: an Excel workbook
// stream ("Workbook" or "Book"), the encrypted package of a password-protected
// .xlsx workbook, or neither (also when the file is no readable compound file).
// Never throws.
enum class CompoundHolds { Neither, Workbook, EncryptedPackage };
CompoundHolds WhatCompoundFileHolds(const std::string& path);

// The container bytes for a workbook stream and the streams beside it.
std::vector<std::byte> BuildCompoundFile(std::span<const std::byte> workbook, const std::vector<NamedStream>& others);

// Replaces path with bytes in one step (rtl::ReplaceFileContents); a failure
// leaves path untouched.
void WriteFileAtomically(const std::string& path, std::span<const std::byte> bytes);

}  // namespace spreadsheet::xls
