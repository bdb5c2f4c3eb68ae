#pragma once
#include "toolkit/String.h"

#include <exception>
#include <QByteArray>

// Root of every error the game raises. Handlers let these travel; the one
// dispatch point (Dispatch.h) shows them in the standard error box.
class Exception : public std::exception {
public:
    explicit Exception(const String& message);
    ~Exception() override;

    const String& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    String message_;
    QByteArray utf8_;
};

// A file that cannot be opened at all: missing, a directory, unreadable.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const String& fullPath);
};

// A file that opened but does not hold a bitmap we can decode.
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic();
};

// An index outside a string list.
class EStringListError : public Exception {
public:
    explicit EStringListError(int index);
};

// A layout resource that names something the program does not have.
class EReadError : public Exception {
public:
    using Exception::Exception;
};
