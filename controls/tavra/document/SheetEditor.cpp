// Placing the in-place editor over the focus cell.
#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/Sheet.h"

bool CSheet::PlaceEditor(CCellEditor& editor) {
    // This test must stay first: the next line dereferences the focus cell, and the colours need
    // the palette.
    if (focus.IsIncomplete() || !palette) return false;
    const CCell& cell = *focus.cell;
    if (!cell.IsDynamic() || !cell.IsEditable()) return false;
    platform::gdi::LogFont font;
    CellFont(cell, font);
    editor.SetCellFont(font);
    platform::gdi::Rect rect;
    // Without a rectangle the editor stays where it was, yet its font and colours are set and the
    // call succeeds.
    if (EditorRect(rect)) editor.MoveTo(rect);
    editor.SetColors(palette->TextColor(cell.fillColor), palette->TextColor(cell.textColor));
    return true;
}
