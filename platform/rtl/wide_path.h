#pragma once
// Paths held as wide text (the window's fields, the runs' settings) meet std::filesystem here. The library
// converts wide text through the C++ global locale, which stays "C" in this program and
// refuses every letter outside ASCII: a folder such as "Attività" would throw. Paths
// therefore cross over as their UTF-8 bytes, which is what the file system stores.
#include <filesystem>
#include <string>

#include "platform/rtl/text.h"

inline std::filesystem::path PathOfW(const std::wstring &wide) { return std::filesystem::path(rtl::Narrow(wide)); }

inline std::wstring WideOfPath(const std::filesystem::path &path) { return rtl::Widen(path.string()); }
