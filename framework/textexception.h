#pragma once
#include <exception>
#include <string>

#include "platform/rtl/text.h"

// The text exception the service classes throw where a failure must end the caller's
// handler (a file that cannot be opened, an unknown folder alias). It carries the
// Italian message exactly as the user is shown it; what() gives the same text in UTF-8.
class OrvTextException : public std::exception {
public:
    explicit OrvTextException(std::wstring text) : text_(std::move(text)), narrow_(rtl::Narrow(text_)) {}

    const std::wstring &Text() const noexcept { return text_; }
    const char *what() const noexcept override { return narrow_.c_str(); }

private:
    std::wstring text_;
    std::string narrow_;
};
