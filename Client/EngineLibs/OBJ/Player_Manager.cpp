#include "EngineLibs/OBJ/Player_Manager.h"

Player_Manager g_Player_Manager;

void Player_Manager::ResetChrSortList(int /*nMode*/) {
    // TODO: the character resource manager and its draw-order list.
}
