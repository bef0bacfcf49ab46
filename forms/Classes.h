// The smallest pieces the form layer shares: a common base for senders, the
// event type of every handler, and a window message as handlers see it.
#pragma once

#include <windows.h>

#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
};

// Every event of the layer hands over the control that raised it. An empty
// event is simply not raised.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A window message on its way through a control's window procedure. Result is
// what the procedure returns to the sender of the message.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};
