#pragma once

#include <QPixmap>

// The pictures of the search dialog's buttons, drawn once when first asked for.
namespace search {
QPixmap okPicture();        // green tick and 確定
QPixmap cancelPicture();    // red cross and 取消
QPixmap binPicture();       // waste bin, 16 by 16
QPixmap downArrowPicture(); // blue down arrow, 16 by 16
} // namespace search
