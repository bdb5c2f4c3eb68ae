#pragma once
#include "toolkit/Classes.h"
#include "toolkit/Events.h"
#include "toolkit/Exceptions.h"
#include "toolkit/String.h"

#include <QStringList>

#include <climits>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

// One property value of a layout description.
struct TLayoutValue {
    enum Kind { Integer, Text, Identifier, Set, List } kind = Integer;
    long long number = 0;
    String text;       // Text and Identifier
    QStringList items; // Set (identifiers) and List (texts)

    // The value as its property takes it. Each raises EReadError saying
    // what was expected, for anything else.
    bool AsBool() const; // True or False, nothing else
    int AsInt(int least = INT_MIN, int most = INT_MAX) const;
    const String& AsText() const;
    const String& AsIdent() const;
    // One of the names given.
    const String& AsIdent(std::initializer_list<const char*> allowed) const;
    // A set of names, each one of those given.
    const QStringList& AsSet(std::initializer_list<const char*> allowed) const;
    const QStringList& AsList() const; // of texts
};

struct TLayoutObject {
    String name;
    String className;
    std::vector<std::pair<String, TLayoutValue>> properties; // in file order
    std::vector<TLayoutObject> children;
    int line = 0;
};

// Parses the text form of a window layout:
//   object Name: TClass  /  Prop = value  /  end
// values: 12, -11, 'text' (with '' for a quote, #nnn for a character code,
// + to join), identifiers, [a, b] sets and ( 'a' 'b' ) lists.
// Raises EReadError with the line number on malformed text.
TLayoutObject ParseLayout(const String& text);

// What a form offers the layout by name: the fields its components are
// stored in and the handlers its events are bound to.
class TPublished {
public:
    template<class T>
    void Field(const char* name, T*& field)
    {
        fields_[String::fromUtf8(name)] = [&field, name](TComponent* c) {
            field = dynamic_cast<T*>(c);
            if (!field)
                throw EReadError(QStringLiteral("Field %1 has the wrong type").arg(name));
        };
    }
    template<class T, class... A>
    void Method(const char* name, T* object, void (T::*method)(A...))
    {
        Store(String::fromUtf8(name), std::function<void(A...)>(std::bind_front(method, object)));
    }

    // Stores the component in the field of its name, if there is one.
    void AssignField(const String& name, TComponent* component) const;
    QStringList FieldNames() const;
    TNotifyEvent Notify(const String& name) const;
    TMouseEvent Mouse(const String& name) const;
    TMouseMoveEvent MouseMove(const String& name) const;

private:
    void Store(const String& name, TNotifyEvent e) { notify_[name] = std::move(e); }
    void Store(const String& name, TMouseEvent e) { mouse_[name] = std::move(e); }
    void Store(const String& name, TMouseMoveEvent e) { mouseMove_[name] = std::move(e); }

    std::map<String, std::function<void(TComponent*)>> fields_;
    std::map<String, TNotifyEvent> notify_;
    std::map<String, TMouseEvent> mouse_;
    std::map<String, TMouseMoveEvent> mouseMove_;
};
