#pragma once
#include "toolkit/Classes.h"

class TOpenPictureDialog;

// Every modal box goes through this, so that tests can answer them without
// a window ever blocking.
class TModalUI {
public:
    virtual ~TModalUI();
    // Stop icon, one OK button.
    virtual void ErrorBox(const String& caption, const String& text) = 0;
    // No icon, one OK button.
    virtual void Message(const String& caption, const String& text) = 0;
    // True with the chosen file in fileName, false when cancelled.
    virtual bool OpenFile(TOpenPictureDialog& dialog, String& fileName) = 0;
};

// nullptr restores the real boxes. The caller keeps ownership.
void SetModalUI(TModalUI* ui);
TModalUI& ModalUI();

// The modal message with one OK button, captioned with the application title.
void ShowMessage(const String& text);

// A file-open dialog for pictures; remembers the last file chosen.
class TOpenPictureDialog : public TComponent {
public:
    using TComponent::TComponent;

    String Filter;   // "description|pattern", as the layout gives it
    String FileName; // the last file chosen, offered again next time

    bool Execute();

    bool SetProperty(const String& name, const TLayoutValue& value) override;
};
