#pragma once

// When the results of an NPC fight show, in milliseconds from now.

// An NPC attack: the attacker's motion time, 0.7 more for kinds 41..45
// and 197.
float NpcAttackShowTime(int nAttackerKind, float fMotionTime);

// A timed hit: the base time moved by the action code; codes 200..203 take
// the duration of motion 19 of the map's NPC of kind 87, 173, 175 or 212
// with id 256 (the base time when that NPC is absent).
float TimedHitShowTime(int nActionCode, float fBase);
