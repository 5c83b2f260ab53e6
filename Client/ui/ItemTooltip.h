#pragma once

// The item tooltip beside the cursor, drawn once per frame from the
// interface's tooltip state.
void BuildItemTooltip();
