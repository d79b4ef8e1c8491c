#pragma once
// Tarrock's own pictures, drawn in code: the six 32 x 32 toolbar pictures of the image
// list and the program's picture.
#include <QPixmap>
#include <QString>
#include <QStringList>

// Keys of the image list, in order.
QStringList imageListKeys();
// The 32 x 32 picture of an image-list key ("Open", "OpenHW1", "OpenBIG", "OpenSGA",
// "SaveSelected", "SaveAll") or of the toolbar's later buttons ("ExtractTo",
// "OpenEntry"); an empty picture for any other key.
QPixmap imageListPicture(const QString& key);
// The program's picture at size x size pixels.
QPixmap programPicture(int size);
