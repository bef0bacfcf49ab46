// Labels, edits and check boxes: thin wrappers of the system's STATIC, EDIT
// and BUTTON classes.
#pragma once

#include "Controls.h"

// A static text on one line. Transparent labels show no box behind the text.
// With AutoSize (on unless the description turns it off) a label whose text
// needs more room than designed, as with a substitute font of other widths,
// grows to fit it; it never shrinks below the designed size.
class TLabel : public TWinControl {
public:
    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    void FitText();

    bool transparent_ = false;
    bool autoSize_ = true;
};

// A single-line edit.
class TEdit : public TWinControl {
public:
    TEdit();

protected:
    void CreateParams(TCreateParams& params) override;
};

class TCheckBox : public TWinControl {
public:
    TCheckBox();
    bool Checked() const;
    void SetChecked(bool checked);
    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    bool checked_ = false;  // until the window exists
};
