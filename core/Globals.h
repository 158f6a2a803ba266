/*
 * Holds the game's tuning values as plain members of one object and ties each to a named row, so
 * the same value can be read directly in code or by name through Settings. GetGlobals builds the
 * object with its defaults, LoadTuningVariables lays the file's values over them, and
 * SaveTuningVariables writes the table back after a level. Values changed in memory during play
 * therefore reach the file and the next start. Loading has to come before any start-up step that
 * reads a member, or that step sees the default.
 */
#pragma once

// The game's tuning variables: every number that tunes the hero, the camera,
// the creatures, the bosses and the rides, as one 580-row settings table. The
// table binds each row to a member of the one Globals instance; code reads the
// members directly, each time it needs them, so a value changed by the tuning
// file or at run time applies at once.
//
// Members are named after their rows in lower camel case: SYSTEM_GRAVITY is
// systemGravity, HANNAH_DEBRIS_FREQUENCY_1_MIN is hannahDebrisFrequency1Min.
// Colours are three floats (r, g, b). HANNAH_WINDMILL_TIMER1..3 and
// VEXMOBOT_VORTEX_RISE_SPEED1..4 are the arrays hannahWindmillTimer and
// vexmobotVortexRiseSpeed, indexed by stage. The numbered families
// ("EARTHWOODWATER_%s_TIME", "HANNAH_DEBRIS_FREQUENCY_%d_MIN", ...) are read by
// their formatted names through Settings::GetFloat.
//
// A row whose default text is empty starts at the middle of its range.
// Main thread only.

#include <cstdint>
#include <string>

#include "foundation/Settings.h"

// A new tuning value takes a member here, a row bound to it in the table and a higher kRowCount.
// The member's type has to suit its row, because loading and saving go through that binding. The
// types in use are int32_t, float, three floats for a colour or vector, and std::string.
class Globals : public Settings {
 public:
  // The count is 573 members with one row each, plus three rows for hannahWindmillTimer and four
  // for vexmobotVortexRiseSpeed. A three-float colour or vector such as debugCamStart is a single
  // row. The number sizes table_, and GetRows returns a bare pointer without a length, so code
  // that walks the rows stops at this count.
  static constexpr int kRowCount = 580;
  // Loaded at start-up and written back after each level.
  static constexpr const char* kFilePath = "game:\\settings.tdf";

  // The zeros written beside the members are not the game's defaults; those come from the rows.
  // The base class is constructed before the members, so defaults stored from there would be
  // overwritten by the zeros. They have to be put in from this constructor's body, which runs
  // after the members are initialised.
  Globals();
  // The instance is a function-local static, so this runs at program exit. An object with static
  // lifetime that was finished before the first GetGlobals call is destroyed later than this one,
  // and its destructor must not read the members.
  ~Globals() override;
  // The rows of table_ are bound to this object's own members. A copied table would still refer to
  // the members of the original, so loading into the copy would change the wrong object.
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;

  // The bound table, in file order.
  const SettingDefinition* GetRows() const { return table_; }

  // GAMMA_
  float gammaCorrection = 0.0f;

  // SYSTEM_
  int32_t systemEnableViewCollision = 0;
  // Whole-number rows are int32_t, also where the name reads like a switch. No member is a bool,
  // so a new switch follows the same pattern.
  int32_t systemEnableSky = 0;
  float systemSoundRolloffDist = 0.0f;
  float systemGravity = 0.0f;
  float systemWallThreshold = 0.0f;
  // One row fills all three floats: red at [0], green at [1], blue at [2]. The numbered arrays
  // further down differ, as each of their elements has a row of its own.
  float systemBackgroundColor[3] = {};
  int32_t systemObnoxiousBackground = 0;
  int32_t systemVsync = 0;
  int32_t systemSupersampling = 0;
  int32_t systemTruecolor = 0;
  int32_t systemShowRegions = 0;
  int32_t systemShowCstimer = 0;
  int32_t systemShowVideosafe = 0;
  int32_t systemHud = 0;
  int32_t systemDynamicWorldLights = 0;
  int32_t systemQaDisplayprofilebar = 0;
  float systemAutoRepeatStart = 0.0f;
  float systemAutoRepeatRate = 0.0f;

  // UI_
  float uiZoomonTime = 0.0f;
  float uiZoomoffTime = 0.0f;
  float uiOnscreenTime = 0.0f;

  // TADDO_
  int32_t taddoAllPowers = 0;
  float taddoDamageInvinicibility = 0.0f;
  int32_t taddoImmortal = 0;
  float taddoSlopTime = 0.0f;
  float taddoDoublejumpThreshold = 0.0f;
  // The running, standing and spring jumps each have their own distance and height, the spring
  // pair standing further down as taddoSpringJumpDist and taddoSpringJumpHeight. Changing one pair
  // leaves the others alone.
  float taddoRunningJumpDist = 0.0f;
  float taddoRunningJumpHeight = 0.0f;
  float taddoStandingJumpDist = 0.0f;
  float taddoStandingJumpHeight = 0.0f;
  float taddoDoubleJump = 0.0f;
  float taddoSoftLandingHeight = 0.0f;
  float taddoHardLandingHeight = 0.0f;
  float taddoHeight = 0.0f;
  float taddoRadius = 0.0f;
  float taddoAccel = 0.0f;
  float taddoTurnSpeed = 0.0f;
  float taddoDecelerationInAir = 0.0f;
  float taddoDecelerationOnFloor = 0.0f;
  int32_t taddoStartHealth = 0;
  int32_t taddoStartClusterCount = 0;
  int32_t taddoStartBeadCount = 0;
  int32_t taddoDefaultLives = 0;
  float taddoHeadslamMinradius = 0.0f;
  float taddoHeadslamMaxradius = 0.0f;
  float taddoHeadslamSuperslamHeight = 0.0f;
  float taddoMinWalkSpeed = 0.0f;
  float taddoTurnRate = 0.0f;
  float taddoMaxGrabSpeed = 0.0f;
  float taddoAmbientColor[3] = {};
  float taddoPowerupColor[3] = {};
  float taddoPowerupSizeMin = 0.0f;
  float taddoPowerupSizeMax = 0.0f;
  float taddoPowerupPulseFactor = 0.0f;
  float taddoQuietTime = 0.0f;
  // The four quip chances are whole numbers, while dollybossAttackChanceStage1 and its neighbours
  // are floats. Do not carry a value from one group to the other without checking the range of its
  // row.
  int32_t taddoQuipChanceDamage = 0;
  int32_t taddoQuipChancePickup = 0;
  int32_t taddoQuipChanceResurrect = 0;
  int32_t taddoQuipChanceMonsterKilled = 0;
  int32_t taddoAmbientIdleMin = 0;
  int32_t taddoAmbientIdleMax = 0;
  float taddoBlockKickback = 0.0f;
  float taddoDismountSpeed = 0.0f;
  float taddoSwingFov = 0.0f;
  float taddoSpringJumpDist = 0.0f;
  float taddoSpringJumpHeight = 0.0f;
  float taddoSpringSampleDuration = 0.0f;
  float taddoSpringCameraOrbitRadius = 0.0f;
  float taddoSpringCameraElevation = 0.0f;
  float taddoSpringCameraLookahead = 0.0f;

  // BOOMERANG_
  float boomerangDepartSpeed = 0.0f;
  float boomerangReturnSpeed = 0.0f;
  float boomerangDistance = 0.0f;
  int32_t boomerangSearchangle = 0;
  float boomerangDefaultRopeLength = 0.0f;

  // MISC_
  float miscBeadLifetime = 0.0f;
  float miscBeadSuckableDistance = 0.0f;
  float miscBeadSuckableSpeedThreshold = 0.0f;
  float miscBeadSuckAcceleration = 0.0f;
  // Small, medium and large beads each have a whole-number value here and a float speed factor
  // just below. Only the names tie the two groups together, so a further size needs a row in both.
  int32_t miscBeadSmallValue = 0;
  int32_t miscBeadMedValue = 0;
  int32_t miscBeadLargeValue = 0;
  float miscBeadSmallSpeedfactor = 0.0f;
  float miscBeadMedSpeedfactor = 0.0f;
  float miscBeadLargeSpeedfactor = 0.0f;
  float miscButlerBlurFactor = 0.0f;
  float miscDustmoteLifetime = 0.0f;
  float miscDustmoteSuckableDistance = 0.0f;
  float miscDustmoteSuckDelay = 0.0f;
  float miscDustmoteSuckAcceleration = 0.0f;
  float miscVexmoGlowColor[3] = {};
  // One of three text rows, with the two of the gatekeeper. Loading the file again can replace the
  // string's buffer, so code that needs the text for longer should copy it and not keep a c_str()
  // pointer.
  std::string miscPostbossMusicname;
  float miscCreditsScrollrate = 0.0f;
  int32_t miscCanInterruptCutscenes = 0;

  // CAM_
  float camElevation = 0.0f;
  // These are the general camera rows. Several rides and bosses have sets of their own, such as
  // zgcCamElevation, janiceCamElevation and chopperCamElevation, and those values are stored
  // apart: an edit here does not reach them.
  float camOrbitradius = 0.0f;
  float camFov = 0.0f;
  float camMindist = 0.0f;
  float camMaxdist = 0.0f;
  float camLookahead = 0.0f;
  float camThinkingDist = 0.0f;
  float camThinkingSpinspeed = 0.0f;

  // DEBUG_
  float debugCamStart[3] = {};

  // CLOUD_
  float cloudVertOffset = 0.0f;
  float cloudSpeedUTop = 0.0f;
  float cloudSpeedVTop = 0.0f;
  float cloudSpeedUBottom = 0.0f;
  float cloudSpeedVBottom = 0.0f;
  // The tile counts are one pair of whole numbers, while the scroll speeds above come separately
  // for top and bottom.
  int32_t cloudTileCountU = 0;
  int32_t cloudTileCountV = 0;

  // WHAMMY_
  float whammyStartDelay = 0.0f;
  float whammyEffectRadius = 0.0f;
  float whammyFrozenEffectDuration = 0.0f;
  int32_t whammyBeads = 0;
  float whammyProjectileSpeed = 0.0f;
  float whammyProjectileDelay = 0.0f;
  float whammyKnockbackDuration = 0.0f;
  float whammyKnockbackInitialSpeed = 0.0f;
  float whammyPctIncreaseFov = 0.0f;
  float whammyFovChangeTime = 0.0f;

  // IMP_
  float impSpeed = 0.0f;
  float impPatrolRadius = 0.0f;
  float impLeashRadius = 0.0f;
  float impTurnRate = 0.0f;
  float impChaseRange = 0.0f;
  float impAttackRange = 0.0f;
  // A Min and its Max are two independent rows, here and in the other pairs. Raising a minimum
  // from 2 to 6 while the maximum stays at 5 leaves an interval that runs backwards, so change the
  // two together.
  float impPatrolTimeMin = 0.0f;
  float impPatrolTimeMax = 0.0f;
  float impIdleTimeMin = 0.0f;
  float impIdleTimeMax = 0.0f;
  float impSizeVariance = 0.0f;
  // Each creature with a row of this kind keeps its own value: mondomolePctBlockFirst,
  // bubbagatorPctBlockFirst, crabPctBlockFirst and crabJrPctBlockFirst are separate from this one.
  int32_t impPctBlockFirst = 0;
  int32_t impChanceAttackSlash = 0;
  float impBlockTime = 0.0f;

  // MONDOMOLE_
  float mondomoleAlertRadius = 0.0f;
  float mondomoleAttackRange = 0.0f;
  float mondomoleEscapeTime = 0.0f;
  float mondomoleIdleTime = 0.0f;
  float mondomoleSizeVariance = 0.0f;
  int32_t mondomolePctBlockFirst = 0;
  int32_t mondomoleChanceAltAttack = 0;
  float mondomoleBlockTime = 0.0f;
  float mondomoleIdleRestTime = 0.0f;

  // ROACH_
  float roachPatrolBoredTimeMin = 0.0f;
  float roachPatrolBoredTimeMax = 0.0f;
  float roachAlertRadius = 0.0f;
  float roachAlertCylinderBottom = 0.0f;
  // Spelt differently from roachAlertCylinderBottom above, so a text search for one spelling
  // misses the other. The member follows its row's name; renaming the row would also cut it off
  // from values already saved under the old name.
  float roachAlertCylinterTop = 0.0f;
  float roachAttackRestTime = 0.0f;
  float roachBombCountdown = 0.0f;
  float roachBombTossSpeedH = 0.0f;
  float roachBombTossSpeedV = 0.0f;

  // PITFROG_
  float pitfrogIdleBoredTimeMin = 0.0f;
  float pitfrogIdleBoredTimeMax = 0.0f;
  float pitfrogPatrolBoredTimeMin = 0.0f;
  float pitfrogPatrolBoredTimeMax = 0.0f;
  float pitfrogPatrolRadius = 0.0f;
  float pitfrogLeashRadius = 0.0f;
  float pitfrogAlertRadius = 0.0f;
  float pitfrogAttackRange = 0.0f;
  float pitfrogAttackRestTime = 0.0f;
  float pitfrogTongueSize = 0.0f;
  float pitfrogTurnRate = 0.0f;
  float pitfrogWalkSpeed = 0.0f;
  float pitfrogRunSpeed = 0.0f;
  float pitfrogSizeVariance = 0.0f;
  float pitfrogChaseRange = 0.0f;
  float pitfrogPatrolAfterTaddoTime = 0.0f;

  // TRAININGFROG_
  float trainingfrogScale = 0.0f;

  // GINGERDM_
  float gingerdmSpeed = 0.0f;
  float gingerdmAttackspeed = 0.0f;
  float gingerdmAttackrange = 0.0f;
  float gingerdmWanderrange = 0.0f;
  float gingerdmSizeVariance = 0.0f;

  // BUBBAGATOR_
  float bubbagatorIdleBoredTimeMin = 0.0f;
  float bubbagatorIdleBoredTimeMax = 0.0f;
  float bubbagatorPatrolBoredTimeMin = 0.0f;
  float bubbagatorPatrolBoredTimeMax = 0.0f;
  float bubbagatorPatrolRadius = 0.0f;
  float bubbagatorLeashRadius = 0.0f;
  float bubbagatorSpeed = 0.0f;
  float bubbagatorTurnRate = 0.0f;
  float bubbagatorChaseRange = 0.0f;
  float bubbagatorTauntRange = 0.0f;
  float bubbagatorExhaustedTime = 0.0f;
  int32_t bubbagatorPctBlockFirst = 0;
  float bubbagatorBlockTime = 0.0f;

  // FIREBUG_
  float firebugChaseRange = 0.0f;
  float firebugAttackRange = 0.0f;
  float firebugPatrolRadius = 0.0f;
  float firebugLeashRadius = 0.0f;
  float firebugPatrolSpeed = 0.0f;
  float firebugPatrolTurnRate = 0.0f;
  float firebugChaseSpeed = 0.0f;
  float firebugChaseTurnRate = 0.0f;
  // Patrol and chase each have a speed and a turn rate, but attack has a turn rate only. The speed
  // below it, firebugFireSpeed, is a different row and not the missing half of a pair.
  float firebugAttackTurnRate = 0.0f;
  float firebugFireDuration = 0.0f;
  float firebugFireSpeed = 0.0f;
  float firebugFireRadius = 0.0f;
  float firebugIdleTimeMin = 0.0f;
  float firebugIdleTimeMax = 0.0f;
  float firebugPatrolTimeMin = 0.0f;
  float firebugPatrolTimeMax = 0.0f;

  // MAINSTREET_
  float mainstreetFlameRange = 0.0f;
  float mainstreetFlameDiameter = 0.0f;
  float mainstreetFlameTime = 0.0f;
  float mainstreetPipeBurnTime = 0.0f;
  float mainstreetRpRange = 0.0f;
  float mainstreetRpTauntDistance = 0.0f;
  float mainstreetRpTauntMinDelay = 0.0f;
  float mainstreetRpTauntMaxDelay = 0.0f;
  int32_t mainstreetWrenchDamage = 0;
  int32_t mainstreetFrogTrapCount = 0;

  // THESQUARE_
  float thesquareClockspeed = 0.0f;
  // Five places have an open and a close row each, ten rows in all. A sixth would add two members
  // and two rows and raise kRowCount from 580 to 582.
  float thesquareMovietheaterOpenTime = 0.0f;
  float thesquareMovietheaterCloseTime = 0.0f;
  float thesquarePawnshopOpenTime = 0.0f;
  float thesquarePawnshopCloseTime = 0.0f;
  float thesquareJazzclubOpenTime = 0.0f;
  float thesquareJazzclubCloseTime = 0.0f;
  float thesquareBurlesqueOpenTime = 0.0f;
  float thesquareBurlesqueCloseTime = 0.0f;
  float thesquareCostumeballOpenTime = 0.0f;
  float thesquareCostumeballCloseTime = 0.0f;
  float thesquareClockPlatformDeceleration = 0.0f;
  float thesquareClockFigureSpeed = 0.0f;
  float thesquareClockFigureHammerTime = 0.0f;
  // A float, unlike mainstreetWrenchDamage and janiceEyeDamage, which are whole numbers. Code that
  // passes it on as an integer amount loses any fraction.
  float thesquareClockFigureDamage = 0.0f;
  float thesquareTimeOfDayStart = 0.0f;

  // MUSEUM_
  float museumDinoAttackdelay = 0.0f;
  float museumDinoTailattacklead = 0.0f;

  // GATEKEEPER_
  std::string gatekeeperNoteSequence;
  // Kept as plain text, like the sequence above it. The two are separate rows, so a change to the
  // notes in one does not adjust the other.
  std::string gatekeeperNoteTiming;

  // CANNON_
  float cannonMaxPan = 0.0f;
  // Up and down have separate limits, so the range of pitch need not be symmetric. The trophy
  // room's crossbow has the same two rows under its own prefix.
  float cannonMaxPitchUp = 0.0f;
  float cannonMaxPitchDown = 0.0f;
  float cannonTurnSpeed = 0.0f;

  // ZGC_
  int32_t zgcMinImpCount = 0;
  float zgcSpawnImpDelay = 0.0f;
  float zgcTaddoNearVortex = 0.0f;
  float zgcZombieSpeed = 0.0f;
  float zgcZombieFollowRange = 0.0f;
  float zgcZombieHoldDist = 0.0f;
  float zgcZombieWanderRange = 0.0f;
  float zgcZombieNearCrypt = 0.0f;
  float zgcZombieNearVortex = 0.0f;
  float zgcGbcmlLightColor[3] = {};
  float zgcVortexLightColor[3] = {};
  // This set has elevation, orbit radius and lookahead but no field of view, unlike the general
  // cam rows and the janice ones.
  float zgcCamElevation = 0.0f;
  float zgcCamOrbitradius = 0.0f;
  float zgcCamLookahead = 0.0f;
  float zgcImpCryptStaggerDelay = 0.0f;

  // ZGCIMP_
  float zgcimpGrabRange = 0.0f;
  float zgcimpNearZombie = 0.0f;

  // FIREFLY_
  float fireflyLightFreeColor[3] = {};
  float fireflyLightLanternColor[3] = {};
  float fireflyLightFalloff = 0.0f;
  float fireflySpotlightConeangle = 0.0f;
  float fireflySpotlightPenumbraangle = 0.0f;
  float fireflyLanternTimer = 0.0f;
  int32_t fireflyLanternActivation = 0;

  // RATRACE_
  float ratraceMrsgStartDelay = 0.0f;
  float ratraceNormalSpeed = 0.0f;
  float ratraceMinSpeed = 0.0f;
  float ratraceMaxSpeed = 0.0f;
  float ratraceSpeedSensitivity = 0.0f;
  float ratraceTurnSensitivity = 0.0f;
  float ratraceRubbleGravity = 0.0f;
  float ratraceStaggerTime = 0.0f;
  float ratraceRubbleRandomness = 0.0f;
  // Four families run over three stages, which makes 12 rows: scream count, scream delay, stomp
  // delay and pattern repeat delay. They are separate members and not arrays, so code cannot index
  // them by stage; the counts are whole numbers and the delays floats.
  int32_t ratraceNumScreamsStage1 = 0;
  int32_t ratraceNumScreamsStage2 = 0;
  int32_t ratraceNumScreamsStage3 = 0;
  float ratraceScreamDelayStage1 = 0.0f;
  float ratraceScreamDelayStage2 = 0.0f;
  float ratraceScreamDelayStage3 = 0.0f;
  float ratraceStompDelayStage1 = 0.0f;
  float ratraceStompDelayStage2 = 0.0f;
  float ratraceStompDelayStage3 = 0.0f;
  float ratracePatternRepeatDelayStage1 = 0.0f;
  float ratracePatternRepeatDelayStage2 = 0.0f;
  float ratracePatternRepeatDelayStage3 = 0.0f;
  float ratraceShockPushSpeed = 0.0f;
  int32_t ratraceCheatingBastard = 0;

  // KILLERDILLO_
  float killerdilloBiteRange = 0.0f;
  float killerdilloChaseRange = 0.0f;
  float killerdilloRollTargetDist = 0.0f;
  float killerdilloRollTargetRadius = 0.0f;
  float killerdilloIdleBoredTimeMin = 0.0f;
  float killerdilloIdleBoredTimeMax = 0.0f;
  float killerdilloPatrolBoredTimeMin = 0.0f;
  float killerdilloPatrolBoredTimeMax = 0.0f;
  float killerdilloPatrolSpeed = 0.0f;
  float killerdilloPatrolRadius = 0.0f;
  float killerdilloLeashRadius = 0.0f;
  float killerdilloRollSpeed = 0.0f;
  // Patrolling and rolling each have a speed and a turn rate of their own. For the chase there is
  // only killerdilloChaseRange.
  float killerdilloPatrolTurnRate = 0.0f;
  float killerdilloRollTurnRate = 0.0f;
  float killerdilloRollTime = 0.0f;
  float killerdilloExplosionDamageRange = 0.0f;

  // TROPHYROOM_
  float trophyroomCrossbowMaxPitchUp = 0.0f;
  float trophyroomCrossbowMaxPitchDown = 0.0f;
  float trophyroomCrossbowTurnSpeed = 0.0f;
  float trophyroomCrossbowLaunchVelocity = 0.0f;
  float trophyroomTntExplosionRadius = 0.0f;

  // BOLTROID_
  float boltroidTrainPath1Speed = 0.0f;
  float boltroidTrainPath2Speed = 0.0f;
  float boltroidTrainPath3Speed = 0.0f;

  // BIGPIG_
  float bigpigRunSpeed = 0.0f;

  // FANBOAT_
  float fanboatTiltAdjustTime = 0.0f;
  // The jimmysfanboat rows further down are a separate set with their own acceleration and top
  // speed, so tuning these leaves those as they are.
  float fanboatTopSpeed = 0.0f;
  float fanboatAcceleration = 0.0f;
  float fanboatTurnRate = 0.0f;
  float fanboatTurnRateInAir = 0.0f;
  float fanboatBuoyancy = 0.0f;
  float fanboatDragMultiplier = 0.0f;
  float fanboatDragMultiplierOnGround = 0.0f;
  float fanboatDragMultiplierOnStick = 0.0f;
  float fanboatMaxFloatVelocity = 0.0f;
  float fanboatJumpVelocity = 0.0f;
  float fanboatBankFactor = 0.0f;
  float fanboatBankRate = 0.0f;
  float fanboatGravityMultiplier = 0.0f;
  float fanboatMaxRampAngle = 0.0f;
  float fanboatWallRecoverTime = 0.0f;
  float fanboatWallRecoverRate = 0.0f;
  float fanboatBoostFactor = 0.0f;
  float fanboatBoostTime = 0.0f;
  float fanboatNormalFov = 0.0f;
  float fanboatBoostFov = 0.0f;
  float fanboatMomentumKeep = 0.0f;
  float fanboatWallBounceCoeff = 0.0f;
  float fanboatWakeSegmentLife = 0.0f;
  float fanboatWakeWidthStart = 0.0f;
  float fanboatWakeWidthEnd = 0.0f;

  // AIRPLANE_
  float airplaneAccel = 0.0f;
  // The maximum stands before the minimum here, as it does for shrimpsubSpeedMax and
  // dollybossMaxPitchAngle. The idle-time pairs have it the other way round, so go by the name and
  // not the position when copying values.
  float airplaneSpeedMax = 0.0f;
  float airplaneSpeedMin = 0.0f;
  float airplaneRollRate = 0.0f;
  float airplaneBankRate = 0.0f;
  float airplaneBankMax = 0.0f;
  float airplaneYawRate = 0.0f;
  float airplanePitchRate = 0.0f;
  float airplaneWallRecoverTurnRate = 0.0f;
  float airplaneWallRecoverTurnTime = 0.0f;
  float airplaneDeathAngle = 0.0f;

  // ZUMBOSHOP_
  int32_t zumboshopTaddoAmbientIdleMin = 0;
  // Separate from taddoAmbientIdleMin and taddoAmbientIdleMax: an edit to the general pair does
  // not change this one.
  int32_t zumboshopTaddoAmbientIdleMax = 0;

  // DOLLYBOSS_
  float dollybossTurnRate = 0.0f;
  float dollybossPitchRate = 0.0f;
  float dollybossMaxPitchAngle = 0.0f;
  float dollybossMinPitchAngle = 0.0f;
  float dollybossAttackChanceStage1 = 0.0f;
  float dollybossAttackChanceStage2 = 0.0f;
  float dollybossAttackChanceStage3 = 0.0f;
  float dollybossMachineGunRange = 0.0f;
  float dollybossIdleTimeMin = 0.0f;
  float dollybossIdleTimeMax = 0.0f;
  float dollybossGunAttackDuration = 0.0f;
  // Speed, maneuverability, maximum turn rate, seek start, seek end and damage range return under
  // the same names for vexmobotMissile, with values of their own. dollybossBulletSpeed sits
  // between them but belongs to neither set.
  float dollybossPoodleSpeed = 0.0f;
  float dollybossPoodleManeuverability = 0.0f;
  float dollybossPoodleMaxTurnRate = 0.0f;
  float dollybossPoodleStartSeekAge = 0.0f;
  float dollybossPoodleEndSeekDistance = 0.0f;
  float dollybossBulletSpeed = 0.0f;
  float dollybossPoodleDamageRange = 0.0f;

  // CHICORY_
  float chicoryAttackDistance = 0.0f;
  float chicoryIdleTimeMin = 0.0f;
  float chicoryIdleTimeMax = 0.0f;

  // ONION_
  float onionPatrolRadius = 0.0f;
  float onionTurnRate = 0.0f;
  float onionIdleTimeMin = 0.0f;
  float onionIdleTimeMax = 0.0f;
  float onionPatrolTimeMin = 0.0f;
  float onionPatrolTimeMax = 0.0f;
  float onionTrapRange = 0.0f;
  float onionTrapDownTime = 0.0f;
  float onionWanderSpeed = 0.0f;
  float onionScale = 0.0f;

  // SAUSAGE_
  float sausageConveyoraScroll = 0.0f;
  float sausageConveyorbScroll = 0.0f;
  float sausageConveyorcScroll = 0.0f;
  float sausageConveyordScroll = 0.0f;
  float sausageConveyoreScroll = 0.0f;
  float sausageConveyorfScroll = 0.0f;
  float sausageConveyorgScroll = 0.0f;
  float sausageConveyorhScroll = 0.0f;
  // Each of the eight conveyors, a to h, has a scroll row above and a speed row here. Neither is
  // computed from the other in this table, so a conveyor whose two values should agree needs both
  // edited.
  float sausageConveyoraSpeed = 0.0f;
  float sausageConveyorbSpeed = 0.0f;
  float sausageConveyorcSpeed = 0.0f;
  float sausageConveyordSpeed = 0.0f;
  float sausageConveyoreSpeed = 0.0f;
  float sausageConveyorfSpeed = 0.0f;
  float sausageConveyorgSpeed = 0.0f;
  float sausageConveyorhSpeed = 0.0f;
  float sausageGrinderShotDelay = 0.0f;
  float sausageGrinderRange = 0.0f;
  float sausageGrinderMaxAngleh = 0.0f;
  float sausageGrinderMaxAnglev = 0.0f;
  float sausageGrinderNoseRotrate = 0.0f;
  int32_t sausageCrittersPerGoo = 0;
  float sausageGooSpeed = 0.0f;
  int32_t sausageMaxGooCount = 0;
  float sausageMakerCatchDist = 0.0f;
  int32_t sausageGooPerSausage = 0;
  float sausageCritterIdleTimeMin = 0.0f;
  float sausageCritterIdleTimeMax = 0.0f;
  float sausageCritterPatrolTimeMin = 0.0f;
  float sausageCritterPatrolTimeMax = 0.0f;
  float sausageCritterDialogPeriodMin = 0.0f;
  float sausageCritterDialogPeriodMax = 0.0f;

  // EARTHWOODWATER_
  float earthwoodwaterOuthouseTime = 0.0f;
  // The formatted lookup fills in the middle of the row name: BOATGATEB gives
  // EARTHWOODWATER_BOATGATEB_TIME, the row of earthwoodwaterBoatgatebTime. The compiler cannot
  // check such a name, so renaming a row means searching for the format string as well.
  float earthwoodwaterBoatgateaTime = 0.0f;
  float earthwoodwaterBoatgatebTime = 0.0f;
  float earthwoodwaterBoatgatecTime = 0.0f;
  float earthwoodwaterBoatgatedTime = 0.0f;
  float earthwoodwaterBoatgateeTime = 0.0f;

  // JIMMYSFANBOAT_
  float jimmysfanboatJimmyAcceleration = 0.0f;
  float jimmysfanboatJimmyMaxSpeed = 0.0f;
  float jimmysfanboatJimmyMaxAdjust = 0.0f;

  // SHRIMPSUB_
  float shrimpsubAccel = 0.0f;
  float shrimpsubDrift = 0.0f;
  float shrimpsubSpeedMax = 0.0f;
  float shrimpsubSpeedMin = 0.0f;
  float shrimpsubTurnRate = 0.0f;
  float shrimpsubBankRate = 0.0f;
  float shrimpsubBankMax = 0.0f;
  float shrimpsubPitchRate = 0.0f;
  float shrimpsubPitchMax = 0.0f;
  float shrimpsubRecoverTurnRate = 0.0f;
  float shrimpsubRecoverTurnTime = 0.0f;
  float shrimpsubCamOrbitdist = 0.0f;
  float shrimpsubCamElevation = 0.0f;
  float shrimpsubSubmergeRate = 0.0f;

  // HANNAH_
  float hannahDebrisLobbiness = 0.0f;
  float hannahDebrisGravityFactor = 0.0f;
  // For stage 2 the formatted name is HANNAH_DEBRIS_FREQUENCY_2_MIN, bound to
  // hannahDebrisFrequency2Min. The number in the name starts at 1 and is not an array index.
  float hannahDebrisFrequency1Min = 0.0f;
  float hannahDebrisFrequency1Max = 0.0f;
  float hannahDebrisFrequency2Min = 0.0f;
  float hannahDebrisFrequency2Max = 0.0f;
  float hannahDebrisFrequency3Min = 0.0f;
  float hannahDebrisFrequency3Max = 0.0f;
  float hannahDebrisSpeed1 = 0.0f;
  float hannahDebrisSpeed2 = 0.0f;
  float hannahDebrisSpeed3 = 0.0f;
  float hannahWindStrength1 = 0.0f;
  float hannahWindStrength2 = 0.0f;
  float hannahWindStrength3 = 0.0f;
  float hannahTaddoGroundwindfactor = 0.0f;
  float hannahTaddoHoverwindfactor = 0.0f;
  // Three rows, one per element. Row names count from 1 and the array from 0, so
  // HANNAH_WINDMILL_TIMER1 is element [0] and HANNAH_WINDMILL_TIMER3 is element [2]; using the
  // stage number 3 directly would read past the end.
  float hannahWindmillTimer[3] = {};

  // SCAREHOUSE_
  float scarehouseBulletSpeed = 0.0f;
  float scarehouseFireRate = 0.0f;
  float scarehouseCoolingRate = 0.0f;
  float scarehouseOverheatLevel = 0.0f;
  float scarehouseOverheatTime = 0.0f;
  float scarehouseCmoveMult = 0.0f;
  float scarehouseCmoveMaxv = 0.0f;

  // EVILTADDO_
  float eviltaddoPauseTime1 = 0.0f;
  float eviltaddoPauseTime2 = 0.0f;
  float eviltaddoPauseTime3 = 0.0f;
  float eviltaddoJumpTime = 0.0f;
  // The whammy counts are whole numbers, while the pause times above and the delays below are
  // floats. Each group has three members numbered from 1.
  int32_t eviltaddoWhammys1 = 0;
  int32_t eviltaddoWhammys2 = 0;
  int32_t eviltaddoWhammys3 = 0;
  float eviltaddoWhammyDelay1 = 0.0f;
  float eviltaddoWhammyDelay2 = 0.0f;
  float eviltaddoWhammyDelay3 = 0.0f;
  float eviltaddoScale = 0.0f;

  // CRAWDADDY_
  float crawdaddyLeashRadius = 0.0f;
  float crawdaddyPatrolRadius = 0.0f;
  float crawdaddySpeed = 0.0f;
  float crawdaddyTurnRate = 0.0f;
  float crawdaddyDepthMin = 0.0f;
  float crawdaddyAttackRange = 0.0f;
  float crawdaddyClawSize = 0.0f;
  float crawdaddyAscentMax = 0.0f;

  // BASKETCASE_
  float basketcaseMinspeed = 0.0f;
  float basketcaseMaxspeed = 0.0f;
  float basketcaseAcceleration = 0.0f;
  float basketcaseCameraSpeed = 0.0f;
  float basketcaseCameraDist = 0.0f;
  float basketcaseCameraFocusPos = 0.0f;
  float basketcaseJumpAdjust = 0.0f;

  // MAINTUNNEL_
  int32_t maintunnelDillosPerChute = 0;
  float maintunnelDilloRegenTime = 0.0f;

  // TRAININGSIGN_
  float trainingsignMinVisibleDist = 0.0f;
  float trainingsignMaxVisibleDist = 0.0f;

  // JANICE_
  float janiceBoxOpenTime = 0.0f;
  float janiceBoxDelayCloseHeight = 0.0f;
  float janiceTrampolineFlyTime = 0.0f;
  float janiceTrampolineFlyHeight = 0.0f;
  float janiceTrampolineHorizSpeed = 0.0f;
  int32_t janiceDamageCount = 0;
  float janiceEyeConeAngle = 0.0f;
  float janiceEyeDamagePeriod = 0.0f;
  int32_t janiceEyeDamage = 0;
  // These stages count from 0 to 2, whereas the ratrace and dollyboss stage rows count from 1 to
  // 3. A stage number shared between them would be off by one.
  float janiceSpeedStage0 = 0.0f;
  float janiceSpeedStage1 = 0.0f;
  float janiceSpeedStage2 = 0.0f;
  // The capital letters follow the underscores of the row: JANICE_CAM_ORBIT_RADIUS gives
  // OrbitRadius, while CAM_ORBITRADIUS gives camOrbitradius. Both spellings have to be kept when
  // looking a member up from its row.
  float janiceCamOrbitRadius = 0.0f;
  float janiceCamElevation = 0.0f;
  float janiceCamLookahead = 0.0f;
  float janiceCamFov = 0.0f;

  // BUMPERCAR_
  float bumpercarTopSpeed = 0.0f;
  // Many of these names repeat the fanboat's, such as turn rate in air, bank factor and momentum
  // keep. The values are not shared, so a handling change meant for both vehicles has to be made
  // twice.
  float bumpercarAcceleration = 0.0f;
  float bumpercarTurnRate = 0.0f;
  float bumpercarTurnRateInAir = 0.0f;
  float bumpercarDragMultiplier = 0.0f;
  float bumpercarBankFactor = 0.0f;
  float bumpercarBankRate = 0.0f;
  float bumpercarGravityMultiplier = 0.0f;
  float bumpercarMaxRampAngle = 0.0f;
  float bumpercarWallRecoverTime = 0.0f;
  float bumpercarWallRecoverRate = 0.0f;
  float bumpercarMomentumKeep = 0.0f;
  float bumpercarWallBounceCoeff = 0.0f;
  float bumpercarSwitchTimer1 = 0.0f;
  float bumpercarSwitchTimer2 = 0.0f;
  float bumpercarSwitchTimer3 = 0.0f;

  // VEXMOBOT_
  float vexmobotMissileSpeed = 0.0f;
  float vexmobotMissileManeuverability = 0.0f;
  float vexmobotMissileMaxTurnRate = 0.0f;
  float vexmobotMissileStartSeekAge = 0.0f;
  float vexmobotMissileEndSeekDistance = 0.0f;
  float vexmobotMissileDamageRange = 0.0f;
  // Rising and dropping have separate speeds, and so do the rotations that go with them, which
  // makes four independent rows.
  float vexmobotTrickPlatformRiseSpeed = 0.0f;
  float vexmobotTrickPlatformDropSpeed = 0.0f;
  float vexmobotTrickPlatformRiseRotSpeed = 0.0f;
  float vexmobotTrickPlatformDropRotSpeed = 0.0f;
  // Four rows, one per element: VEXMOBOT_VORTEX_RISE_SPEED1 is element [0] and
  // VEXMOBOT_VORTEX_RISE_SPEED4 is element [3]. This is one stage more than hannahWindmillTimer
  // has, so the two cannot share a bound.
  float vexmobotVortexRiseSpeed[4] = {};

  // ROCKETLAB_
  float rocketlabCanisterDropDelay = 0.0f;
  float rocketlabCanisterFallThresh = 0.0f;
  float rocketlabPipeFlameDist = 0.0f;
  float rocketlabPipeFlameRadius = 0.0f;
  float rocketlabFlamewallDist = 0.0f;
  float rocketlabFlamewallRadius = 0.0f;

  // CHOPPER_
  float chopperTurnMax = 0.0f;
  float chopperTurnResponse = 0.0f;
  float chopperInitialSpeed = 0.0f;
  float chopperAccel = 0.0f;
  float chopperGravity = 0.0f;
  float chopperDistToFront = 0.0f;
  float chopperWheelRadius = 0.0f;
  float chopperPitchRate = 0.0f;
  float chopperSize = 0.0f;
  float chopperStepSize = 0.0f;
  float chopperCamElevation = 0.0f;
  float chopperCamOrbitradius = 0.0f;
  float chopperCamFov = 0.0f;

  // CRAB_
  float crabWalkSpeed = 0.0f;
  float crabTurnRate = 0.0f;
  float crabIdleTimeMin = 0.0f;
  float crabIdleTimeMax = 0.0f;
  float crabPatrolTimeMin = 0.0f;
  float crabPatrolTimeMax = 0.0f;
  float crabPatrolRadius = 0.0f;
  float crabChaseRange = 0.0f;
  float crabLeashRadius = 0.0f;
  float crabBlockTime = 0.0f;
  int32_t crabPctBlockFirst = 0;
  float crabAlertTime = 0.0f;
  float crabAlertRadius = 0.0f;
  int32_t crabNumCrablets = 0;
  // From here on the Jr rows repeat block, chase, leash, idle and patrol values for a second set.
  // There is no Jr row for walk speed, turn rate or the alert values.
  float crabJrScale = 0.0f;
  int32_t crabJrPctBlockFirst = 0;
  float crabJrChaseRange = 0.0f;
  float crabJrLeashRadius = 0.0f;
  float crabJrBlockTime = 0.0f;
  float crabJrIdleTimeMin = 0.0f;
  float crabJrIdleTimeMax = 0.0f;
  float crabJrPatrolTimeMin = 0.0f;
  float crabJrPatrolTimeMax = 0.0f;
  float crabJrPatrolRadius = 0.0f;

 private:
  // Lives inside the object, so the pointer from GetRows stays good as long as the instance does.
  // Every element needs a row: a bound smaller than the row list fails to compile when
  // brace-initialised, and a larger one leaves blank rows at the end.
  SettingDefinition table_[kRowCount];
};

// The one instance, built and bound on first use, so the defaults are in place
// before anything reads them.
Globals& GetGlobals();

// Start-up: loads "game:\settings.tdf" over the defaults. A missing or
// unreadable file leaves every row at its default.
void LoadTuningVariables(Globals& globals = GetGlobals());

// After each level: writes the table back to the file it was loaded from,
// replacing it only once the new text is complete. False when it could not be
// written (an installed, read-only data folder): the old file stays as it was,
// nothing is written anywhere else, and the game goes on with the values in
// memory.
bool SaveTuningVariables(const Globals& globals = GetGlobals());
