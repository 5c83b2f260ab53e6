#pragma once

// A colour with alpha, 0..1 each.
struct CharColour {
    float r, g, b, a;
};

// The material of a body part; the diffuse alpha is the part's draw alpha.
struct CharMaterial {
    CharColour diffuse;
    CharColour ambient;
    CharColour specular;
    CharColour emissive;
    float power;
};
static_assert(sizeof(CharMaterial) == 68);
