#include "world/physics.h"

#include "app/window.h"
#include "diagnostics/log.h"
#include "graphics/debug_drawer.h"
#include "world/player.h"
#include "world/spawn_registry.h"

#include <algorithm>
#include <bit>

static_assert(std::bit_cast<std::uint32_t>(physicsSubstep) == 0x3B888889u);

btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
btCollisionDispatcher* dispatcher = nullptr;
btDbvtBroadphase* broadphase = nullptr;
btSequentialImpulseConstraintSolver* solver = nullptr;
DXDebugDrawer* debugDrawer = nullptr;
btDiscreteDynamicsWorld* dynamicsWorld = nullptr;
Entity* sensorSphere = nullptr;

std::unordered_map<const btCollisionObject*, std::vector<btPersistentManifold*>> manifoldsByObject;
std::unordered_map<const btCollisionObject*, std::vector<btManifoldPoint*>> contactPointsByObject;

namespace {

// Bullet's own accumulator of frame time not yet simulated, kept by the same arithmetic as Bullet keeps
// it, so that the length of a step is known before it is taken.
float stepLeftover = 0.0f;

// The substeps a step of frameTime takes from the leftover, before the cap.
int SubstepsFor(float frameTime, float& leftover)
{
    leftover += frameTime;
    if (leftover < physicsSubstep) return 0;
    const int substeps = static_cast<int>(leftover / physicsSubstep);
    leftover -= static_cast<float>(substeps) * physicsSubstep;
    return substeps;
}

} // namespace

namespace {

btDefaultMotionState* MotionStateAt(float x, float y, float z)
{
    return new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)));
}

} // namespace

HRESULT InitializePhysics()
{
    WriteLog(L"Initializing physics...", 0, true);

    btDefaultCollisionConstructionInfo constructionInfo;
    collisionConfiguration = new btDefaultCollisionConfiguration(constructionInfo);
    dispatcher = new btCollisionDispatcher(collisionConfiguration);
    broadphase = new btDbvtBroadphase();
    solver = new btSequentialImpulseConstraintSolver();

    debugDrawer = new DXDebugDrawer();
    debugDrawer->setDebugMode(btIDebugDraw::DBG_DrawWireframe);

    dynamicsWorld = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
    dynamicsWorld->setGravity(btVector3(0, -10, 0));
    // A sleeping body does not move, so its bounds stay as they were: with thousands of settled cubes,
    // recomputing them every substep was most of the step. Whatever moves a body wakes it (reset
    // activates; the platforms never sleep).
    dynamicsWorld->setForceUpdateAllAabbs(false);
    dynamicsWorld->setDebugDrawer(debugDrawer);
    dynamicsWorld->setInternalTickCallback(PhysicsTick, nullptr, false);
    stepLeftover = 0.0f;

    // The plane constant is 1: one metre down, the ground surface is y = 0.
    Entity* ground = CreateEntityWithInertia(Static, Plane, 0.0f, btVector3(0, 1, 0), MotionStateAt(0, -1, 0),
                                             btVector3(0, 0, 0), dynamicsWorld);
    entities.push_back(ground);

    // Added before every later body, so Bullet lists it first in the manifolds it shares with them.
    Player.entity = CreateEntity(Character, Cylinder, 100.0f, btVector3(0.1f, 0.3f, 0.1f), MotionStateAt(1, 0.3f, -1),
                                 dynamicsWorld);
    entities.push_back(Player.entity);
    selectedEntityIndex = static_cast<std::int32_t>(entities.size()) - 1;

    sensorSphere =
        CreateEntity(Sensor, Sphere, 0.0f, btVector3(0.1f, 0.1f, 0.1f), MotionStateAt(0, -1, 0), dynamicsWorld);

    RegisterObjectType(L"test", SpawnBuiltinObject);
    RegisterObjectType(L"cube", SpawnBuiltinObject);

    WriteLog(L" done!\n", 1, false);
    return 0;
}

namespace {
// Inside StepPhysics only the last substep's maps can be seen: the rebuild waits for the step's end.
bool steppingFrame = false;
bool substepDone = false;

void RebuildContactMaps();
} // namespace

void PhysicsTick(btDynamicsWorld* /*world*/, btScalar /*timeStep*/)
{
    if (steppingFrame) {
        substepDone = true;
        return;
    }
    RebuildContactMaps();
}

namespace {
void RebuildContactMaps()
{
    // Bodies are never destroyed, so their keys may stay: only the lists are emptied. Rebuilding then
    // allocates nothing once every touching body has its entries (thousands of cubes made this the
    // engine's largest cost inside the step).
    for (auto& entry : manifoldsByObject) entry.second.clear();
    for (auto& entry : contactPointsByObject) entry.second.clear();
    const int manifoldCount = dispatcher->getNumManifolds();
    const btCollisionObject* lastBody0 = nullptr;
    std::vector<btPersistentManifold*>* lastList = nullptr;
    std::vector<btManifoldPoint*>* lastPoints = nullptr;
    for (int i = 0; i < manifoldCount; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* body0 = manifold->getBody0();
        const btCollisionObject* body1 = manifold->getBody1();
        // Bullet tends to list one body's manifolds together: skip the lookup for a repeated body.
        if (body0 != lastBody0) {
            lastBody0 = body0;
            lastList = &manifoldsByObject[body0];
            lastPoints = nullptr;
        }
        lastList->push_back(manifold);
        // A manifold without points adds nothing to the point lists; a missing entry reads as empty.
        const int contactCount = manifold->getNumContacts();
        if (contactCount == 0) continue;
        if (lastPoints == nullptr) lastPoints = &contactPointsByObject[body0];
        std::vector<btManifoldPoint*>& points0 = *lastPoints;
        std::vector<btManifoldPoint*>& points1 = contactPointsByObject[body1];
        for (int j = 0; j < contactCount; ++j) {
            btManifoldPoint* point = &manifold->getContactPoint(j);
            points0.push_back(point);
            points1.push_back(point);
        }
    }
}
} // namespace

void StepPhysics(double frameTime)
{
    // Nothing reads the maps between substeps, and after the last one the step only moves motion
    // states: one rebuild at the end gives the maps every substep's rebuild would have left.
    steppingFrame = true;
    substepDone = false;
    dynamicsWorld->stepSimulation(static_cast<btScalar>(frameTime), physicsMaxSubsteps, physicsSubstep);
    steppingFrame = false;
    if (substepDone) RebuildContactMaps();
    SubstepsFor(static_cast<float>(frameTime), stepLeftover);
}

double NextStepTime(double frameTime)
{
    float leftover = stepLeftover;
    const int substeps = std::min(SubstepsFor(static_cast<float>(frameTime), leftover), physicsMaxSubsteps);
    return substeps * static_cast<double>(physicsSubstep);
}
