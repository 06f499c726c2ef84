// Painting of both grids and the floating check box of the detail grid.

#include "UQKVTBOM.h"

#include "BomPictures.h"
#include "BomStatements.h"
#include "toolkit/Style.h"

#include <QPainter>

#include <algorithm>

namespace SystemColor = toolkit::SystemColor;

// Alternating rows by row number (odd, including the -1 of an empty or
// inserting result, in inactive caption text) and black text in the field's
// own alignment. A column without a field in the result shows an empty cell.
// A flag's letter, which its picture covers, is kept to the picture's rows:
// the line of the faces drawn here is taller than those 16 rows, and the
// tail of a y would show below the picture.
void TFQKVTBOM::paintCell(const toolkit::DrawCellContext &cell, bool underPicture)
{
    QPainter &canvas = *cell.canvas;
    const QColor brush = cell.recNo % 2 != 0 ? SystemColor::inactiveCaptionText() : SystemColor::window();
    canvas.save();
    canvas.fillRect(cell.rect, brush);
    if (cell.hasField) {
        canvas.setPen(Qt::black);
        canvas.setBrush(brush);
        const Qt::Alignment alignment = cell.kind == data::FieldKind::Numeric ? Qt::AlignRight : Qt::AlignLeft;
        QRect textRect = cell.rect;
        if (underPicture)
            textRect.setHeight(std::min(textRect.height(), ImageTrue->pixmap().height()));
        toolkit::DBGrid::defaultDrawDataCell(canvas, textRect, cell.text, alignment);
    }
    canvas.restore();
}

// The bonded flag as a picture at the cell's top-left: ticked for exactly "Y".
void TFQKVTBOM::drawFlagPicture(const toolkit::DrawCellContext &cell)
{
    if (!cell.hasField)
        return;
    const QPixmap picture = bom::flagIsTicked(cell.text) ? ImageTrue->pixmap() : ImageFalse->pixmap();
    QPainter &canvas = *cell.canvas;
    canvas.save();
    canvas.setClipRect(cell.rect);
    canvas.drawPixmap(cell.rect.topLeft(), picture);
    canvas.restore();
}

void TFQKVTBOM::DBGrid1DrawColumnCell(const toolkit::DrawCellContext &cell)
{
    paintCell(cell, cell.dataCol == bom::DetailFlagColumn);
    if (cell.dataCol != bom::DetailFlagColumn)
        return;
    if (cell.focused) {
        // Over the cell, in the line panel's coordinates.
        const QPoint inGrid = DBGrid1->viewport()->mapTo(DBGrid1, cell.rect.topLeft());
        const QRect place(inGrid.x() + DBGrid1->x() + 1, inGrid.y() + DBGrid1->y() + 1, cell.rect.width(),
                          cell.rect.height());
        if (DBCheckBox2->geometry() != place)
            DBCheckBox2->setGeometry(place);
        if (!DBCheckBox2->isVisible()) {
            DBCheckBox2->show();
            DBCheckBox2->raise();
        }
    } else {
        drawFlagPicture(cell);
    }
}

void TFQKVTBOM::DBGrid2DrawColumnCell(const toolkit::DrawCellContext &cell)
{
    paintCell(cell, cell.dataCol == bom::BrowseFlagColumn);
    if (cell.dataCol == bom::BrowseFlagColumn)
        drawFlagPicture(cell);
}

void TFQKVTBOM::DBGrid1KeyPress(QChar key)
{
    if (key == QChar(9))
        return;
    // The handler tests the field name, so keys follow MD006 wherever the
    // user moved its column.
    if (DBGrid1->selectedField() == QLatin1String("MD006")) {
        DBCheckBox2->setFocus();
        DBCheckBox2->typeCharacter(key);
    }
}
