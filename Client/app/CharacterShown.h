#pragma once

class CCharacter;

// The character may be drawn this frame: by its mode byte (1 hides), for
// players by being set up and in view, for NPCs also by their rider's link.
// False for no character.
bool IsCharacterShown(const CCharacter* pChr);
