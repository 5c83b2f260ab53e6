#include "EngineLibs/OBJ/ItemModel.h"

bool CItemModel::Load(const char* /*pszPath*/, int /*bCreateBuffer*/) {
    // TODO: read the ".fnx_itm" file (mesh, texture, vertex buffer).
    return false;
}
