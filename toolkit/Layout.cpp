/*
 * Turns a window layout's text into a tree of TLayoutObject and checks each value as its property
 * takes it. Parser walks the text once, keeping a position and a line count, and Object calls
 * itself for each nested object until its "end". ParseLayout then allows nothing but space after
 * the root. The As methods of TLayoutValue check the kind, and for numbers the range, raising
 * EReadError that names what was expected. TPublished finds fields and handlers by name: an
 * unknown field is ignored, an unknown handler raises.
 */
#include "toolkit/Layout.h"

#include "toolkit/Exceptions.h"

namespace {

// Holds a reference to the text, so the text must outlive the parser. line_ grows only in
// SkipSpace, so an error reports the line where the position has got to.
class Parser {
public:
    explicit Parser(const String& text) : text_(text) {}

    // object.line is read after Expect has skipped the space before the keyword, so it is the
    // keyword's own line. A word is read to see what comes next. Because "end" and "object" are
    // taken as keywords here, neither can be used as a property name.
    TLayoutObject Object()
    {
        Expect(QStringLiteral("object"));
        TLayoutObject object;
        object.line = line_;
        object.name = Identifier();
        SkipSpace();
        if (Peek() != QLatin1Char(':'))
            Fail(QStringLiteral("':' expected"));
        ++pos_;
        object.className = Identifier();
        for (;;) {
            SkipSpace();
            const int mark = pos_;
            const int markLine = line_;
            const String word = Identifier();
            if (word == QLatin1String("end"))
                return object;
            if (word == QLatin1String("object")) {
                // Rewinds both position and line, so the nested Object reads the keyword again
                // through its own Expect.
                pos_ = mark;
                line_ = markLine;
                object.children.push_back(Object());
                continue;
            }
            SkipSpace();
            if (Peek() != QLatin1Char('='))
                Fail(QStringLiteral("'=' expected after %1").arg(word));
            ++pos_;
            object.properties.emplace_back(word, Value());
        }
    }

    void ExpectEndOfText()
    {
        SkipSpace();
        if (pos_ < text_.size())
            Fail(QStringLiteral("text after the last end"));
    }

private:
    [[noreturn]] void Fail(const String& what) const
    {
        throw EReadError(QStringLiteral("Layout line %1: %2").arg(line_).arg(what));
    }

    QChar Peek() const { return pos_ < text_.size() ? text_[pos_] : QChar(); }

    void SkipSpace()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace()) {
            if (text_[pos_] == QLatin1Char('\n'))
                ++line_;
            ++pos_;
        }
    }

    // Letters, digits, '_' and '.' make one word, so a dotted name such as a.b reads whole.
    // Nothing readable here, including the end of the text, fails.
    String Identifier()
    {
        SkipSpace();
        const int start = pos_;
        while (pos_ < text_.size()
               && (text_[pos_].isLetterOrNumber() || text_[pos_] == QLatin1Char('_')
                   || text_[pos_] == QLatin1Char('.')))
            ++pos_;
        if (start == pos_)
            Fail(QStringLiteral("name expected"));
        return text_.mid(start, pos_ - start);
    }

    void Expect(const String& word)
    {
        if (Identifier() != word)
            Fail(QStringLiteral("'%1' expected").arg(word));
    }

    // An optional minus, then digits. A lone "-", no digits at all, or a value beyond long long
    // fails, because toLongLong then reports not ok. For example, "-11" gives -11.
    long long Number()
    {
        SkipSpace();
        const int start = pos_;
        if (Peek() == QLatin1Char('-'))
            ++pos_;
        while (Peek().isDigit())
            ++pos_;
        bool ok = false;
        const long long n = text_.mid(start, pos_ - start).toLongLong(&ok);
        if (!ok)
            Fail(QStringLiteral("number expected"));
        return n;
    }

    // 'it''s'#13'more' + 'text': pieces join when they touch or across a '+'.
    String Text()
    {
        String out;
        SkipSpace();
        for (;;) {
            if (Peek() == QLatin1Char('\'')) {
                ++pos_;
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == QLatin1Char('\n'))
                        Fail(QStringLiteral("unterminated text"));
                    if (text_[pos_] == QLatin1Char('\'')) {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == QLatin1Char('\'')) {
                            out += QLatin1Char('\'');
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    out += text_[pos_++];
                }
            } else if (Peek() == QLatin1Char('#')) {
                ++pos_;
                // The code is cut to 16 bits by the char16_t cast, so #65 gives 'A', and a larger
                // number is taken modulo 65536.
                out += QChar(static_cast<char16_t>(Number()));
            } else {
                Fail(QStringLiteral("text expected"));
            }
            if (Peek() == QLatin1Char('\'') || Peek() == QLatin1Char('#'))
                continue;
            // Looks past any space for a '+'. If none is found, the position and line are rewound,
            // so the caller skips that space itself and the line count stays right.
            const int mark = pos_;
            const int markLine = line_;
            SkipSpace();
            if (Peek() != QLatin1Char('+')) {
                pos_ = mark;
                line_ = markLine;
                return out;
            }
            ++pos_;
            SkipSpace();
        }
    }

    // The first character decides the kind. Anything that is not a quote, '#', '-', a digit, '['
    // or '(' must be an identifier.
    TLayoutValue Value()
    {
        SkipSpace();
        TLayoutValue v;
        const QChar c = Peek();
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            v.kind = TLayoutValue::Text;
            v.text = Text();
        } else if (c == QLatin1Char('-') || c.isDigit()) {
            v.kind = TLayoutValue::Integer;
            v.number = Number();
        } else if (c == QLatin1Char('[')) {
            v.kind = TLayoutValue::Set;
            ++pos_;
            for (;;) {
                SkipSpace();
                if (Peek() == QLatin1Char(']')) {
                    ++pos_;
                    break;
                }
                // Commas are skipped wherever they stand, so [a,,b] and [a b] both give a and b.
                // If the ']' is missing, Identifier fails at the end of the text.
                if (Peek() == QLatin1Char(',')) {
                    ++pos_;
                    continue;
                }
                v.items << Identifier();
            }
        } else if (c == QLatin1Char('(')) {
            v.kind = TLayoutValue::List;
            ++pos_;
            for (;;) {
                SkipSpace();
                if (Peek() == QLatin1Char(')')) {
                    ++pos_;
                    break;
                }
                // The texts in a list need no separators, and a missing ')' fails here at the end
                // of the text.
                if (Peek() != QLatin1Char('\'') && Peek() != QLatin1Char('#'))
                    Fail(QStringLiteral("text expected in list"));
                v.items << Text();
            }
        } else {
            v.kind = TLayoutValue::Identifier;
            v.text = Identifier();
        }
        return v;
    }

    const String& text_;
    int pos_ = 0;
    int line_ = 1;
};

[[noreturn]] void Expected(const String& what)
{
    throw EReadError(what + QStringLiteral(" expected"));
}

String OneOf(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list.join(QStringLiteral(", "));
}

bool Among(const String& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// Returns a copy of the stored handler. A missing name raises EReadError naming the kind, so a
// layout cannot bind an event to a handler the form did not publish.
template<class Map>
auto Lookup(const Map& map, const String& name, const char* kind)
{
    const auto it = map.find(name);
    if (it == map.end())
        throw EReadError(QStringLiteral("No %1 handler named %2").arg(kind, name));
    return it->second;
}

} // namespace

bool TLayoutValue::AsBool() const
{
    // Only the exact identifiers True and False are accepted; a number such as 1 or a text such as
    // 'True' raises.
    if (kind == Identifier && (text == QLatin1String("True") || text == QLatin1String("False")))
        return text == QLatin1String("True");
    Expected(QStringLiteral("True or False"));
}

int TLayoutValue::AsInt(int least, int most) const
{
    if (kind != Integer)
        Expected(QStringLiteral("number"));
    // The range is checked on the long long before narrowing, so nothing wraps. For example, 300
    // with most 255 raises "300 is out of range (0 to 255)".
    if (number < least || number > most)
        throw EReadError(
            QStringLiteral("%1 is out of range (%2 to %3)").arg(number).arg(least).arg(most));
    return static_cast<int>(number);
}

const String& TLayoutValue::AsText() const
{
    if (kind != Text)
        Expected(QStringLiteral("text"));
    return text;
}

const String& TLayoutValue::AsIdent() const
{
    if (kind != Identifier)
        Expected(QStringLiteral("name"));
    return text;
}

const String& TLayoutValue::AsIdent(std::initializer_list<const char*> allowed) const
{
    if (kind != Identifier || !Among(text, allowed))
        Expected(QStringLiteral("one of ") + OneOf(allowed));
    return text;
}

const QStringList& TLayoutValue::AsSet(std::initializer_list<const char*> allowed) const
{
    if (kind != Set)
        Expected(QStringLiteral("set of ") + OneOf(allowed));
    // Every item must be allowed. An empty set [] passes and gives an empty list.
    for (const String& item : items)
        if (!Among(item, allowed))
            throw EReadError(QStringLiteral("%1 is not one of %2").arg(item, OneOf(allowed)));
    return items;
}

const QStringList& TLayoutValue::AsList() const
{
    if (kind != List)
        Expected(QStringLiteral("list of texts"));
    return items;
}

// One root object. Anything after its end, except space, raises.
TLayoutObject ParseLayout(const String& text)
{
    Parser parser(text);
    TLayoutObject root = parser.Object();
    parser.ExpectEndOfText();
    return root;
}

void TPublished::AssignField(const String& name, TComponent* component) const
{
    const auto it = fields_.find(name);
    // A name the form did not publish is skipped without error. A published field raises from its
    // setter if the component has the wrong type.
    if (it != fields_.end())
        it->second(component);
}

QStringList TPublished::FieldNames() const
{
    QStringList names;
    for (const auto& field : fields_)
        names << field.first;
    return names;
}

TNotifyEvent TPublished::Notify(const String& name) const
{
    return Lookup(notify_, name, "notify");
}

TMouseEvent TPublished::Mouse(const String& name) const
{
    return Lookup(mouse_, name, "mouse button");
}

TMouseMoveEvent TPublished::MouseMove(const String& name) const
{
    return Lookup(mouseMove_, name, "mouse move");
}
