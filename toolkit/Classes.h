#pragma once
#include "toolkit/String.h"

#include <memory>
#include <utility>
#include <vector>

struct TLayoutValue;
class TPublished;

// Objects are used through pointers and own what they hold (widgets,
// images, other components): a copy would share it with the original.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();
};

// Owns the components created with it as owner and destroys them with itself,
// newest first, so that a control never outlives the window it stands on.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const String& Name() const { return name_; }
    void SetName(const String& name) { name_ = name; }
    TComponent* FindComponent(const String& name) const;
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }

    // Layout reading: false for a name the component does not have. A
    // value of the wrong kind raises EReadError.
    virtual bool SetProperty(const String& name, const TLayoutValue& value);
    virtual bool SetEvent(const String& name, const String& handler, const TPublished& published);

protected:
    // Destroys every owned component now (before a subclass tears down what
    // they depend on).
    void DestroyComponents();

private:
    TComponent* owner_;
    String name_;
    std::vector<TComponent*> components_;
};

// Strings with an object beside each. The list only refers to the objects.
class TStringList : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }

    const String& Get(int index) const;
    void Put(int index, const String& text);
    TObject* GetObject(int index) const;
    void PutObject(int index, TObject* object);

    int AddObject(const String& text, TObject* object);
    void Clear() { items_.clear(); }
    // -1 when no entry holds the object.
    int IndexOfObject(const TObject* object) const;

private:
    void CheckIndex(int index) const;
    std::vector<std::pair<String, TObject*>> items_;
};
