/*
 * Gives the abstract painter's virtual destructor its single out-of-line definition.
 */
#include "controls/tavra/draw/Painter.h"

CPainter::~CPainter() = default;
