#pragma once
// Mirelund's picture, drawn in code: a script page with lines of source and a
// turning arrow, for the window icon and the desktop's icon.
#include <QPixmap>

// The picture at size x size pixels.
QPixmap mirelundPicture(int size);
