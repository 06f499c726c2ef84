#pragma once

#include <QIcon>
#include <QPixmap>

// The BOM window's pictures, drawn at start-up.
namespace bom {

// 16 by 16, opaque, white background: a box with a blue tick, an empty box.
QPixmap tickedBoxPicture();
QPixmap emptyBoxPicture();

enum class ToolIcon { Add, Delete, Edit, Query, Save, Cancel, Copy, Confirm, Exit, ItemList, Calendar };
// 16 by 16 toolbar pictures; Edit also carries a grey image for the disabled state.
QIcon toolIcon(ToolIcon kind);

} // namespace bom
