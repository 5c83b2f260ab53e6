// The creation preview on the sample's character tables: every hair style
// and face choice changes what the preview draws.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "fixtures/CharacterWorld.h"
#include "player/PcManager.h"

#include <set>
#include <utility>

using namespace chrworld;

namespace {

// Puts the global preview character through a fixed table of kinds and checks that its hair and
// face choices give distinct parts. The fixture loads the sample tables and switches the app to
// character select mode; the test then sets a kind, varies one choice at a time and reads the
// result back through Drawn. Preview and mode are globals, so TearDown clears the one and restores
// the other.
class CreationPreviewSampleTest : public restest::ResFixture {
protected:
    static void TearDownTestSuite() { RemoveSampleFolder(); }
    void SetUp() override {
        ResFixture::SetUp();
        ASSERT_TRUE(LoadSampleTables({}));
        savedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    }
    void TearDown() override {
        g_Pc.SetPreviewCharacter(-1);
        g_Pc.m_PreviewCharacter.Destroy();
        g_App.m_nGameMode = savedMode;
        ResetTables();
        ResFixture::TearDown();
    }
    // The preview's loaded mesh and texture of a part.
    static std::pair<int, int> Drawn(int nPart) {
        const CCharacter& c = g_Pc.m_PreviewCharacter;
        const int mesh = c.m_nPartMesh[nPart], tex = c.m_nPartTex[nPart];
        // The sign test comes first so that a negative index never reaches the table. A failed
        // check doesn't stop the run, and the pair is still returned.
        EXPECT_TRUE(mesh >= 0 && g_Player_Manager.m_Meshes[mesh].m_bLoaded) << "mesh " << mesh;
        EXPECT_TRUE(tex >= 0 && g_Player_Manager.m_Textures[tex].LoadByKind(1, tex)) << "texture " << tex;
        return {mesh, tex};
    }
    int savedMode = 0;
};

TEST_F(CreationPreviewSampleTest, EveryChoiceChangesThePreview) {
    // Kind, hair styles and faces the creation screen cycles over.
    struct Kind {
        int kind, hairStyles, faces;
    };
    // Kinds 2 and 4 have 0 hair styles: their hair loop never runs and the empty set matches the
    // 0.
    for (const Kind k : {Kind{0, 6, 4}, Kind{1, 6, 4}, Kind{2, 0, 3}, Kind{3, 3, 3}, Kind{4, 0, 3}}) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        g_Pc.SetPreviewCharacter(k.kind);
        ASSERT_EQ(g_Pc.m_PreviewCharacter.GetModelIndex(), k.kind);
        const std::pair<int, int> body = Drawn(0);
        std::set<int> hairMeshes, faceTextures;
        for (int s = 0; s < k.hairStyles; ++s) {
            g_Pc.SetPcAppearance(0, s, 0, -1);
            hairMeshes.insert(Drawn(4).first);
        }
        // The set drops repeats, so two of six styles sharing a mesh would leave 5 and fail.
        EXPECT_EQ(static_cast<int>(hairMeshes.size()), k.hairStyles);
        for (int f = 0; f < k.faces; ++f) {
            g_Pc.SetPcAppearance(0, 0, f, -1);
            // Faces are counted by texture, so they may share a mesh, but not the body's.
            const std::pair<int, int> face = Drawn(3);
            EXPECT_NE(face.first, body.first) << "face " << f << " draws the body";
            faceTextures.insert(face.second);
        }
        EXPECT_EQ(static_cast<int>(faceTextures.size()), k.faces);
        g_Pc.SetPreviewCharacter(-1);
    }
}

} // namespace
