// The Bullet world, the bodies that exist before any scene, the per-frame step and the contact maps.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/win32.h"
#include "world/entity.h"

class DXDebugDrawer;

extern btDefaultCollisionConfiguration* collisionConfiguration;
extern btCollisionDispatcher* dispatcher;
extern btDbvtBroadphase* broadphase;
extern btSequentialImpulseConstraintSolver* solver;
extern DXDebugDrawer* debugDrawer;
// Null until the physics stage has run.
extern btDiscreteDynamicsWorld* dynamicsWorld;
// The sensor sphere: in the world, never in the entity list.
extern Entity* sensorSphere;

// Rebuilt after every substep. Manifolds are filed under their first body only; contact points under
// both bodies. The pointers are Bullet's and valid until the next substep. No entry and an empty list
// both mean no contact.
extern std::unordered_map<const btCollisionObject*, std::vector<btPersistentManifold*>> manifoldsByObject;
extern std::unordered_map<const btCollisionObject*, std::vector<btManifoldPoint*>> contactPointsByObject;

// The fixed substep of every step: 1/240 s.
constexpr float physicsSubstep = 1.0f / 240.0f;
constexpr int physicsMaxSubsteps = 10;

// The physics start-up stage: world, ground (entity 0), player's body (entity 1), sensor sphere and
// the spawnable object types. Always 0.
HRESULT InitializePhysics();
// Bullet's post-substep callback: rebuilds the contact maps.
void PhysicsTick(btDynamicsWorld* world, btScalar timeStep);
// The once-per-frame step of dynamicsWorld by the frame's duration.
void StepPhysics(double frameTime);
// The time the substeps of StepPhysics(frameTime) will cover if it is the next step: 0 to 10/240 s.
double NextStepTime(double frameTime);
