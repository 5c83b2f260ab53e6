#pragma once

// Effect instances on the null device with a manual clock: every loaded set
// holds two particle systems, a billboard and effect object 7 (a model of
// keys 0..3, 0.25 s each, whose mesh and texture are not loaded); the own
// character (unique id 1001), a table player and NPCs stand on an empty map.
#include "EffectFixture.h"
#include "fixtures/CharacterSlots.h"

#include "EngineLibs/OBJ/ChrModelInfo.h"
#include "effect/EffectManager.h"
#include "platform/Clock.h"
#include "platform/MathTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace effecttest {

class EffectInstanceFixture : public EffectFixture {
protected:
    static constexpr int kSets = 450;
    static constexpr int kMyId = 1001;
    static constexpr float kPcHeight = 16.0f;
    static constexpr float kNpcHeight = 20.0f;

    void SetUp() override;
    void TearDown() override;

    // One frame of ms milliseconds through the effect pass.
    void Frame(uint32_t ms = 20);
    void Frames(int n, uint32_t ms = 20);
    // The placeholder calls of the particle and billboard managers, in order.
    static std::vector<std::string> PartCalls();
    // The active effect-object placements: "Object(model,placement,owner)".
    static std::vector<std::string> Placements();
    // Loads "Effect\\%04d.fnx_obj" of the archive as effect object nModel.
    static void LoadEffectObject(int nModel);
    // Effect mesh n from ".msh" bytes and effect texture n of one colour, on
    // the current device.
    static void LoadEffectMesh(int n, const std::string& data);
    static void LoadEffectTexture(int n, uint32_t argb);
    // The running particle systems: "Particle(type,unique,index,owner,life,
    // entry)" on a target, "ParticleAt(type,x,y,z,owner,life)" at a place;
    // ",ending" once told to end.
    static std::vector<std::string> Particles();
    // The running billboards: "Billboard(type,unique,index,owner)" on a
    // target, "BillboardAt(type,x,y,z,owner)" at a place.
    static std::vector<std::string> Billboards();
    // Places the own character's feet.
    static void PlaceMe(float x, float y, float z);
    static void PlaceCharacter(CCharacter& chr, float x, float y, float z);
    static plat::Vec3 Pos(int nSlot);
    static CEffectInstance& Slot(int nSlot) { return g_EffectManager.m_Instance[nSlot]; }
    static int BusySlots();

    plat::ManualClock clock{1000000};

private:
    int m_savedMode = 0;
    std::unique_ptr<ChrModelInfo[]> m_savedPcInfo;
    std::unique_ptr<ChrModelInfo[]> m_savedNpcInfo;
};

} // namespace effecttest
