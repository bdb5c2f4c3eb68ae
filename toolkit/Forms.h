#pragma once
#include "toolkit/Controls.h"
#include "toolkit/Exceptions.h"

#include <memory>
#include <vector>

class QApplication;
class QTranslator;

// A top-level window built from a layout description.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    String Caption() const;
    void SetCaption(const String& text);
    int ClientWidth() const { return Width(); }
    bool DoubleBuffered() const { return doubleBuffered_; }
    // Qt paints every window through a back buffer; the flag is kept only
    // so that the form reports what it was asked for.
    void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }

    void Show();
    void Close();

    // Anywhere on the window, a drag of exactly one local file, a regular
    // one, is taken (as a copy) and the file handed here after the drop.
    // A drag that offers no URIs is refused as it enters; what it carries
    // is read once, at the drop, which refuses anything else. Local means a
    // file URI with no host, "localhost" or this machine's name. While a
    // press holds the mouse or a modal window is open, no drag is taken.
    TDropFileEvent OnDropFile;
    // The window's device pixel ratio changed (moved to another screen, or
    // its screen's scale changed), after Qt has laid it out anew; bitmaps
    // made from here on have the new resolution.
    TMonitorDpiChangedEvent OnAfterMonitorDpiChanged;

    bool SetProperty(const String& name, const TLayoutValue& value) override;

protected:
    // Creates the layout's components, sets their properties, stores them
    // in the published fields and binds their events to the published
    // handlers by name. Raises EReadError for anything it does not know.
    void ReadLayout(const String& resource, const TPublished& published);

private:
    void ApplyTabOrder();

    String layoutFolder_;
    bool doubleBuffered_ = false;
    bool centre_ = false;
    bool fixedSize_ = false;
};

class TApplication : public TComponent {
public:
    // Adopts a QApplication that already exists (tests make their own).
    // desktopEntry: the id of the desktop entry the program is installed
    // under, without ".desktop".
    TApplication(int& argc, char** argv, const char* desktopEntry = nullptr);
    ~TApplication() override;

    void Initialize() {}
    String Title;

    template<class T>
    void CreateForm(T*& reference)
    {
        reference = nullptr;
        auto* form = new T(this); // owned by us from here on
        if (!mainForm_)
            mainForm_ = form;
        reference = form;
    }
    // Shows the main form and runs the event loop until it closes.
    void Run();
    TForm* MainForm() const { return mainForm_; }
    // Called by a form as it goes, so that no one refers to it afterwards.
    void FormDestroyed(const TForm* form);

    // The standard error box: the message (a full stop added after a
    // letter or digit), the title as caption, a stop icon, one OK.
    void ShowException(const Exception* e);

    // Full path of the running program. SetExeName stands in another path,
    // for tests that must run the game from a folder of their own.
    String ExeName() const;
    void SetExeName(const String& path) { exeName_ = path; }

private:
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<QTranslator> qtTranslator_;
    int argc_ = 1;
    TForm* mainForm_ = nullptr;
    String exeName_;
};

extern TApplication* Application;
