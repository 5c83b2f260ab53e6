// Steps of the windows that opening and closing call.
#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the windows that own these steps are built.

void CInterfaceManager::ShowQuestWindowTab(int nTab, uint8_t bDetail) {
    PlaceholderCall("CInterfaceManager::ShowQuestWindowTab(%d,%u)", nTab, bDetail);
}

void CInterfaceManager::CreateMarkTextures() {
    PlaceholderCall("CInterfaceManager::CreateMarkTextures()");
}

void CInterfaceManager::BuildHueStrip() {
    PlaceholderCall("CInterfaceManager::BuildHueStrip()");
}

void CInterfaceManager::BuildColourGradient(uint32_t dwColour) {
    PlaceholderCall("CInterfaceManager::BuildColourGradient(%08x)", dwColour);
}

void CInterfaceManager::FillMarkList(int nFirst) {
    PlaceholderCall("CInterfaceManager::FillMarkList(%d)", nFirst);
}

void CInterfaceManager::LoadChosenMark() {
    PlaceholderCall("CInterfaceManager::LoadChosenMark()");
}
