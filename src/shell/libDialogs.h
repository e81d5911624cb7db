#pragma once
// The GUI provider of the dialog seam: shows the standard messages as Qt dialogs.
#include "libDialogSeam.h"

class TBVGuiDialogProvider : public TBVDialogProvider {
public:
    QVariant Ask(const TDialogRequest& request) override;
};
