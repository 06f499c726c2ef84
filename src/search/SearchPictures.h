#pragma once

#include <QPixmap>
#include <QSize>

// The pictures of the search dialog's buttons, drawn once when first asked for.
namespace search {
constexpr QSize WordPictureSize(64, 22);  // a mark and a word
constexpr QSize SmallPictureSize(16, 16); // a mark alone
QPixmap okPicture();        // green tick and 確定
QPixmap cancelPicture();    // red cross and 取消
QPixmap binPicture();       // waste bin, 16 by 16
QPixmap downArrowPicture(); // blue down arrow, 16 by 16
} // namespace search
