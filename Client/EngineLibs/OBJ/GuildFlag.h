#pragma once

// The own guild's flag texture.
// TODO: the guild flags; until then the own flag is never built.
class CGuildFlag {
public:
    // Releases the own flag's texture (its index becomes -1).
    static void ReleaseOwnFlag();
    // Builds the own flag's texture again (the castle map).
    static void BuildOwnFlag();
};
