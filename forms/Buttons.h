// A push button with a small picture before its caption. Kind OK shows a
// tick; kind Close shows a door and closes the form when clicked, unless an
// OnClick handler is set.
#pragma once

#include "Controls.h"

class TBitBtn : public TWinControl {
public:
    enum class Kind { Custom, OK, Close };

    TBitBtn();
    ~TBitBtn() override;

    TNotifyEvent OnClick;
    // The default button is pressed by Enter wherever the focus is in the form,
    // unless another push button has the focus.
    bool Default() const { return default_; }
    void Click();

    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CommandNotify(WORD code) override;

private:
    Kind kind_ = Kind::Custom;
    bool default_ = false;
    HICON glyph_ = nullptr;
};
