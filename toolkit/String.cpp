/*
 * Turns an int into decimal text with Qt's number formatting.
 */
#include "toolkit/String.h"

String IntToStr(int value) { return String::number(value); }
