/*
 * Holds the one player record and the one camera record that the movement, camera and scene code
 * share.
 */
#include "world/player.h"

PlayerRecord Player;
CameraRecord Camera;
