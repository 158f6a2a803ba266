#pragma once

// Whether the hero's hands let him work a wall switch: empty, or holding a worn thing
// that leaves them free (CarriedObject::allowsSwitchUse). The bakery's and the museum's
// switches share this test for both the prompt and the pull.

class Taddo;

bool HandsAllowSwitchUse(Taddo* hero);
