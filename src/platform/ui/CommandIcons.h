#pragma once
// Icons for commands that the desktop theme may not offer and Qt's own style
// has no picture for: the theme's icon when there is one, else a drawn one.
#include <QIcon>

QIcon PrintCommandIcon();
QIcon CopyCommandIcon();
