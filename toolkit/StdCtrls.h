#pragma once
#include "toolkit/Controls.h"

#include <QStringList>

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    String Caption() const;
    void SetCaption(const String& text);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    void SetWordWrap(bool value);

    bool SetProperty(const String& name, const TLayoutValue& value) override;

private:
    bool autoSize_ = true;
};

// A drop-down list of fixed choices. Choosing from code raises no OnChange;
// every choice the player makes does, even of the item already shown. The
// list drops down below the control; the mouse wheel chooses only while
// the control has the keyboard focus.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);

    int ItemIndex() const;
    void SetItemIndex(int index);
    String Text() const;
    int ItemCount() const;
    String Item(int index) const;
    void SetItemHeight(int height); // of the rows of the dropped-down list

    TNotifyEvent OnChange;

    bool SetProperty(const String& name, const TLayoutValue& value) override;
    bool SetEvent(const String& name, const String& handler, const TPublished& published) override;

protected:
    bool OwnsMouse() const override { return false; }
};

// OnClick follows every toggle by the player, with the mouse, the keyboard
// or assistive technology; SetChecked raises none.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);

    bool Checked() const;
    void SetChecked(bool value);
    String Caption() const;

    bool SetProperty(const String& name, const TLayoutValue& value) override;

protected:
    bool OwnsMouse() const override { return false; }

private:
    bool settingChecked_ = false;
};
