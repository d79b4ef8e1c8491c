#include "form_layout.h"

namespace {
// Sets a size unless it is negative, as the control would refuse it.
void setSize(double& field, double value) {
    if (value >= 0) field = value;
}
}  // namespace

FormGeometry Form_Resize(double W, double H, FormGeometry g) {
    setSize(g.PrgBarWidth, W - 150);
    g.PrgBarTop = H - 1300;
    setSize(g.TreeWidth, W / 2 - 1000);
    setSize(g.TreeHeight, H - 2300);
    g.TxtDebugLeft = g.TreeWidth + 150;
    setSize(g.TxtDebugHeight, H - 2300);
    setSize(g.TxtDebugWidth, W / 2 + 650);
    return g;
}
