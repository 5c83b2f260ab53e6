// The own character's resets and its unite state: the own reset runs
// whichever reference the character is reset through, and a uniting live item
// settles beside its partner after five idle seconds.
#include "OwnCharacterFixture.h"

#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using walktest::Event;
using walktest::kNow;
using walktest::kOwnId;
using walktest::OwnCharacterFixture;

class OwnStateTest : public OwnCharacterFixture {
protected:
    // A walk request waiting as the event, a sent step waiting to be walked,
    // a combo under way.
    static void Busy() {
        // Each field gets a value other than zero, so ExpectReset fails for any one of them that a
        // reset leaves alone.
        Me().m_Action.code = 294;
        Me().m_NextAction.code = 257;
        Me().m_EventAction = Event(257, 101, 100);
        Me().m_bStepPending = 1;
        Me().m_nComboCount = 2;
        Me().m_nMoveBurst = 3;
    }
    static void ExpectReset(const char* pszHow) {
        EXPECT_EQ(Me().m_Action.code, 0) << pszHow;
        EXPECT_EQ(Me().m_NextAction.code, 0) << pszHow;
        EXPECT_EQ(Me().m_EventAction.code, 0) << pszHow;
        EXPECT_EQ(Me().m_bStepPending, 0) << pszHow;
        EXPECT_EQ(Me().m_nComboCount, 0) << pszHow;
        EXPECT_EQ(Me().m_nMoveBurst, 0) << pszHow;
    }
};

TEST_F(OwnStateTest, EveryResetOfTheOwnCharacterIsTheOwnReset) {
    struct Case {
        const char* pszHow;
        void (*reset)();
    };
    static const Case cases[] = {
        {"through a shared-character reference", [] { static_cast<CCharacter&>(Me()).ResetActions(); }},
        {"the revival state message",
         [] {
             // The message is filled by byte offset: the character id takes bytes 8 to 11 and the
             // state byte follows at 12. The id must be the own one for the message to concern
             // this character.
             uint8_t msg[16] = {};
             const int id = kOwnId;
             std::memcpy(msg + 8, &id, 4);
             msg[12] = 254;
             g_Pc.OnSM_398(msg);
         }},
        {"placed anew on the map",
         [] {
             // A copy of the table entry is passed, so the call never works on an argument that is
             // the very entry it may be writing.
             PcTableEntry entry = g_Pc.m_MyEntry;
             g_Pc.PlaceMyCharacterOnMap(entry);
         }},
    };
    for (const Case& c : cases) {
        // Every case is made busy again, since the case before has just cleared the fields.
        Busy();
        c.reset();
        ExpectReset(c.pszHow);
        TakeObservedCalls();
    }
}

TEST_F(OwnStateTest, AnEndedPoseAndDeathClearThePoseByte) {
    struct Case {
        const char* pszHow;
        void (*run)();
        uint8_t pose;
    };
    static const Case cases[] = {
        {"the pose under way", [] { Me().UpdateAction(); }, 2},
        {"the pose ended",
         [] {
             Me().m_nFrame = 11;
             Me().UpdateAction();
         },
         0},
        {"death", [] { Me().OnDeathEvent(Event(312, 0, 0)); }, 0},
    };
    for (const Case& c : cases) {
        // The reference is kept and read again after the run, so the check looks at the same state
        // object that was given pose 2.
        CharPcState& st = Me().CreatePcState();
        st.flags[9] = 2;
        Me().m_Action.Clear();
        Me().m_Action.code = 403;
        Me().m_NextAction.Clear();
        // Frame 5 of 10 is inside the pose, so the first case must keep the byte at 2. The second
        // case moves the frame to 11, past the last one, before it updates.
        Me().m_nFrame = 5;
        Me().m_nFrameLast = 10;
        c.run();
        EXPECT_EQ(st.flags[9], c.pose) << c.pszHow;
        TakeObservedCalls();
    }
}

TEST_F(OwnStateTest, AUnitingLiveItemSettlesBesideItsPartnerAfterFiveIdleSeconds) {
    g_Pc.m_MyEntry.nIndex = 2;
    Me().m_LinkInfo.unite = 1;
    Me().CreateUniteEffect().state = 1; // following
    Me().m_Action.code = 5000;
    Me().m_dwIdleTime = kNow;
    Me().m_nFrame = 1; // the middle of its motion is not reached
    Me().m_nFrameLast = 10;
    // The wait is tested from both sides: 4999 ms after the idle time nothing may change, and at
    // exactly 5000 ms the item settles.
    StoreFrameTime(kNow + 4999);
    Me().UpdateAction();
    EXPECT_EQ(Me().m_Action.code, 5000);
    EXPECT_EQ(Me().m_pUniteEffect->state, 1);
    StoreFrameTime(kNow + 5000);
    Me().UpdateAction();
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_EQ(Me().m_pUniteEffect->state, 0) << "it stands beside its partner";
    EXPECT_FLOAT_EQ(Me().m_pUniteEffect->speed, 0.2f);
    // Settling is a local matter: neither of the two updates may leave an observed call behind.
    EXPECT_TRUE(TakeObservedCalls().empty());
}

} // namespace
