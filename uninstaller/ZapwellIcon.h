// Zapwell's own icon: an open box with a red removal badge.
#pragma once

#include <QPixmap>

namespace zapwell {

QPixmap ZapwellIcon(int size);

}  // namespace zapwell
