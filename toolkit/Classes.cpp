/*
 * Implements an ownership tree of components and a checked list of strings paired with objects. A
 * TComponent adds itself to its owner's list when built and removes itself when destroyed.
 * Destroying an owner deletes its children, newest first. TStringList checks every index and
 * throws EStringListError when one is out of range.
 */
#include "toolkit/Classes.h"

#include "toolkit/Exceptions.h"

#include <algorithm>

TObject::~TObject() = default;

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    // owner may be null. Appending keeps the newest component last.
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Children go first, while this object is still whole and still linked to its owner.
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents()
{
    // Each child must have come from new. Its destructor erases it from components_, which is what
    // shortens the loop.
    while (!components_.empty())
        delete components_.back(); // its destructor unlinks it from us
}

bool TComponent::SetProperty(const String&, const TLayoutValue&) { return false; }

bool TComponent::SetEvent(const String&, const String&, const TPublished&) { return false; }

TComponent* TComponent::FindComponent(const String& name) const
{
    // Compares without regard to case, searches only direct children, and returns the first match
    // in creation order.
    for (TComponent* c : components_)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TStringList::CheckIndex(int index) const
{
    // Valid indexes run from 0 to Count() - 1, so every index fails on an empty list.
    if (index < 0 || index >= Count())
        throw EStringListError(index);
}

const String& TStringList::Get(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].first;
}

void TStringList::Put(int index, const String& text)
{
    CheckIndex(index);
    items_[static_cast<size_t>(index)].first = text;
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].second;
}

void TStringList::PutObject(int index, TObject* object)
{
    CheckIndex(index);
    items_[static_cast<size_t>(index)].second = object;
}

int TStringList::AddObject(const String& text, TObject* object)
{
    items_.emplace_back(text, object);
    return Count() - 1;
}

int TStringList::IndexOfObject(const TObject* object) const
{
    // Compares pointers and returns the first match; a null object matches an entry holding null.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].second == object)
            return static_cast<int>(i);
    return -1;
}
