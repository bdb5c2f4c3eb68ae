/*
 * Builds each error's message; the root keeps it as text and as UTF-8 bytes, so what() returns
 * storage the exception itself owns.
 */
#include "toolkit/Exceptions.h"

Exception::Exception(const String& message) : message_(message), utf8_(message.toUtf8()) {}

Exception::~Exception() = default;

EFOpenError::EFOpenError(const String& fullPath)
    : Exception(QStringLiteral("Cannot open file ") + fullPath)
{}

EInvalidGraphic::EInvalidGraphic() : Exception(QStringLiteral("Bitmap image is not valid")) {}

// An index of 5 reads as "List index out of bounds (5)".
EStringListError::EStringListError(int index)
    : Exception(QStringLiteral("List index out of bounds (%1)").arg(index))
{}
