#pragma once
#include "toolkit/Controls.h"

class QTimer;

// Shows its picture at its top left corner, unscaled.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() { return &picture_; }
    // Drawing on an image with no picture yet gives it a white bitmap of
    // the control's size, kept from then on.
    TCanvas* Canvas();

private:
    TPicture picture_;
};

// Ticks on the GUI thread while enabled. Enabling a running timer leaves its
// rhythm alone. On a form, it rests while the form is off the screen
// (minimised, hidden, or not exposed): a tick there would show no one
// anything and only wake the machine. Back on screen, a tick missed meanwhile
// comes at once, and the rhythm starts again from there.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const;
    void SetEnabled(bool value);
    int Interval() const;
    void SetInterval(int ms);

    TNotifyEvent OnTimer;

    // One tick now, exactly as the running timer would deliver it (nothing
    // while disabled): lets tests step the clock without waiting.
    void Trigger();
    // Enabled, and its form (if it has one) on screen.
    bool Ticking() const;

    bool SetProperty(const String& name, const TLayoutValue& value) override;
    bool SetEvent(const String& name, const String& handler, const TPublished& published) override;

private:
    class FormWatch;
    void SetOnScreen(bool value);
    void Update();

    QTimer* timer_;
    FormWatch* watch_ = nullptr;
    bool enabled_ = true;
    bool onScreen_ = true;
    bool owed_ = false; // stopped by leaving the screen while it ran
};
