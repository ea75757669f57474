/*
 * Gives the painter's destructor its one, default definition.
 */
#include "controls/tavra/Painter.h"

CPainter::~CPainter() = default;
