// Clivora's application icon: a phone whose screen shows a play mark, on a
// dark rounded tile. The scalable icon assets/io.github.clivora.Clivora.svg
// is the same drawing.
#pragma once

#include <QIcon>
#include <QImage>

namespace clivora {

// The icon drawn at `size` x `size` pixels.
QImage DrawAppIcon(int size);
// The icon theme's application icon when one is installed, else the drawing
// in the usual sizes.
QIcon ApplicationIcon();

}  // namespace clivora
