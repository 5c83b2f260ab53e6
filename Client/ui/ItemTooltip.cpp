#include "ui/ItemTooltip.h"

void BuildItemTooltip() {
    // TODO: the tooltip's lines for the hovered item and its second item
    // (the item table is not built yet).
}
