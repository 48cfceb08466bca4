/*
 * Computes a light instance's colour, intensity and inverse radius each frame and puts the light
 * on the list of the scene node it should affect. Update drives this: it filters by the
 * definition's flags, applies the attribute chunks, calls ApplyDefinition to combine definition,
 * animator channel and multiplier, and then chooses the target node. The definition stays the
 * source of the base colour, so the instance's colour is derived afresh on each pass rather than
 * accumulated. Without a definition there is nothing to derive, and the light is not registered.
 */
#include "render/light/OvSgLightNode.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNodeRecord.h"
#include "core/OvTransformNeighbours.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

OV_RTTI OvSgLightNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLightNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OSLN"),
                              0, OV_SG_TRANSFORM_NODE_STORED_SIZE + 48, &OvLightManager::s_pInstance,
                              &OvNewObject<OvSgLightNode>);

OvSgLightNode::~OvSgLightNode()
{
    // Update may have handed this pointer to the manager as the sun, so the manager is told before
    // the light goes. During shutdown there may be no manager left to tell.
    if (OvLightManager* pManager = OvLightManager::Get())
        pManager->ForgetLight(this);
}

void OvSgLightNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_LIGHT_ICON;
    s_Rtti.m_pcIcon2 = OV_LIGHT_ICON;
    // The icons belong to the class record and are set on every call, but the attributes are bound
    // only for an object of exactly this class; a derived class does not get them from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("IntensityMultiplier", MakeAttributeType(7u), &m_fIntensityMultiplier);
    pRoot->AddAttribute("Radius", MakeAttributeType(7u), &m_fRadius);
    pRoot->AddAttribute("ColourR", MakeAttributeType(0x50007u), &m_Colour.x);
    pRoot->AddAttribute("ColourG", MakeAttributeType(0x50007u), &m_Colour.y);
    pRoot->AddAttribute("ColourB", MakeAttributeType(0x50007u), &m_Colour.z);
    pRoot->AddAttribute("ShadowMul", MakeAttributeType(0x50007u), &m_Colour.w);
}

OvDefLightNode* OvSgLightNode::GetLightDefinition() const
{
    return dynamic_cast<OvDefLightNode*>(GetDefinition());
}

uint32_t OvSgLightNode::GetLightType() const
{
    const OvDefLightNode* pDef = GetLightDefinition();
    return pDef ? pDef->GetType() : 0u;
}

uint32_t OvSgLightNode::GetDefinitionLightFlags() const
{
    const OvDefLightNode* pDef = GetLightDefinition();
    return pDef ? pDef->m_uiLightFlags : 0u;
}

OvVector3 OvSgLightNode::GetAxis() const
{
    return WorldMatrix().GetRow(2);
}

int OvSgLightNode::GetBoundingBox(OvBoundingBox& box)
{
    const OvVector3 p = GetWorldPosition();
    const OvVector3 h(0.5f, 0.5f, 0.5f);
    // A unit cube around the position, whatever the light's radius: a light at x = 2 spans 1.5 to
    // 2.5.
    box = OvBoundingBox(p - h, p + h);
    return 1;
}

void OvSgLightNode::AgeWorldMatrixFlags()
{
    OvSgTransformNode::AgeWorldMatrixFlags();
    const OvDefLightNode* pDef = GetLightDefinition();
    // ApplyDefinition writes w as well, from the definition's colour, so whichever of the two ran
    // last decides the value.
    m_Colour.w = pDef && (pDef->m_uiLightFlags & OV_LIGHT_ALLOW_SHADOW_MAP_CAST) ? 1.0f : 0.0f;
}

void OvSgLightNode::ApplyDefinition()
{
    OvDefLightNode* pDef = GetLightDefinition();
    if (!pDef)
        return;
    OvVector4 colour = pDef->m_Colour;
    // -1 means that no animator channel drives this light.
    if (m_iAnimatorControlChannelIndex != -1)
    {
        FindAnimatorNode();
        OvSgTransformNode* pAnimator = GetAnimator();
        if (!pAnimator)
        {
            // Dropping the index stops the search from being repeated every frame; the light then
            // keeps its definition colour until a channel is assigned again.
            m_iAnimatorControlChannelIndex = -1;
        }
        else if (const OvAnimatorChannels* pChannels = pAnimator->GetAnimatorChannels())
        {
            // The channel states are double buffered, and the low bit of the frame index picks the
            // half: index 7 reads buffer 1, index 8 buffer 0.
            const OvAnimatorChannelState* pStates = pChannels->GetChannelStates(FrameBufferIndex.load() & 1u);
            const uint32_t uiChannel = uint32_t(m_iAnimatorControlChannelIndex);
            // A channel number past the count leaves the definition's colour in use.
            if (pStates && uiChannel < pChannels->GetChannelCount())
            {
                // The state is twenty 32-bit words: word 7 the flags, 12-15 the light values.
                uint32_t auiWords[20];
                // Copying the bytes lets the same state be read as flag words and as floats
                // without aliasing problems.
                std::memcpy(auiWords, &pStates[uiChannel], sizeof(auiWords));
                float afValues[4];
                std::memcpy(afValues, &auiWords[OV_CHANNEL_WORD_RED], sizeof(afValues));
                const uint32_t uiFlags = auiWords[OV_CHANNEL_WORD_FLAGS];
                // Each flag replaces just its own component, so an animator may drive red alone
                // and leave green and blue to the definition.
                if (uiFlags & OV_CHANNEL_LIGHT_RED)
                    colour.x = afValues[0];
                if (uiFlags & OV_CHANNEL_LIGHT_GREEN)
                    colour.y = afValues[1];
                if (uiFlags & OV_CHANNEL_LIGHT_BLUE)
                    colour.z = afValues[2];
                if (uiFlags & OV_CHANNEL_LIGHT_INTENSITY)
                {
                    // The channel intensity is divided by 100 to the falloff power: with power 2,
                    // a value of 20000 gives 20000 / 10000 = 2. The scale comes after the colour
                    // replacements, so it also applies to animated components, and to w.
                    const float fScale =
                        afValues[3] / std::pow(100.0f, float(pDef->GetFalloffPower()));
                    colour = OvVector4(colour.x * fScale, colour.y * fScale, colour.z * fScale, colour.w * fScale);
                }
            }
        }
    }
    const float m = m_fIntensityMultiplier;
    m_Colour = OvVector4(colour.x * m, colour.y * m, colour.z * m, colour.w * m);
    // The absolute value gives a light with negative colours the same intensity as its positive
    // counterpart.
    m_fIntensity = std::fabs((m_Colour.x + m_Colour.y + m_Colour.z) * OV_LIGHT_THIRD);
    // A zero radius would divide by zero, so the inverse keeps its earlier value; a radius of 4
    // gives 0.25.
    if (m_fRadius != 0.0f)
        m_fInverseRadius = 1.0f / m_fRadius;
}

void OvSgLightNode::Update()
{
    OvLightManager* pManager = OvLightManager::Get();
    OvDefLightNode* pDef = GetLightDefinition();
    // A disabled manager stops all lights, but a missing one does not: the light still updates and
    // only the sun step is left out.
    if ((pManager && !(pManager->m_uiBaseFlags & Bnf_Enabled)) || !pDef)
        return;
    const uint32_t uiFlags = pDef->m_uiLightFlags;
    if ((uiFlags & OV_LIGHT_EXCLUDED) ||
        !(uiFlags & (OV_LIGHT_ALLOW_RUNTIME_AREA | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_MOOD)))
        return;
    // Must come before ApplyDefinition, which reads the multiplier and radius and overwrites the
    // colour; a multiplier changed afterwards would not count until the next update.
    if (pDef->m_pAttributeChunks)
        ApplyAttributeChunks(pDef->m_pAttributeChunks, pDef, GetDeltaTime());
    ApplyDefinition();
    // The test sits after ApplyDefinition so that an unregistered light still has current values
    // for others to read.
    if (uiFlags & OV_LIGHT_NO_REGISTER)
        return;

    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    OvSgNode* pTarget = pScenes ? pScenes->m_pUpdatingScene : nullptr;
    // The scope tests run in rising priority, each overwriting the target before it: with both the
    // local and the parent area flag set, the area wins. A scope that yields null does not fall
    // back to the scene; the light is left out for this frame.
    if (uiFlags & OV_LIGHT_SCOPE_LOCAL)
        pTarget = CurrentUpdateScope;
    if (uiFlags & OV_LIGHT_SCOPE_PARENT)
        pTarget = GetParent();
    if (uiFlags & OV_LIGHT_SCOPE_PARENT_AREA)
        pTarget = pScenes ? pScenes->m_pUpdatingArea : nullptr;
    if (!pTarget)
        return;
    // The list stores untyped pointers, so the light is first converted to OvNodeBase; a reader
    // must cast back to that same type, because a base class may sit at a different address.
    pTarget->m_Lights.Append(static_cast<void*>(static_cast<OvNodeBase*>(this)));
    if ((uiFlags & OV_LIGHT_IS_SUN) && pManager)
        pManager->SetSunLight(this);
}

OvString OvSgLightNode::GetDescription()
{
    OvString text;
    text.AppendCString("OvSgLightNode:\n");
    const OvDefLightNode* pDef = GetLightDefinition();
    if (!pDef)
    {
        text.AppendCString("Missing Def!:");
        return text;
    }
    const uint32_t f = pDef->m_uiLightFlags;
    OvString part;
    // These figures come from the definition, so the instance's multiplier and animation do not
    // show in them.
    part.Format("\nLight Radius(m):%f\nIntensity:%f\n", pDef->m_fRadius,
                (pDef->m_Colour.x + pDef->m_Colour.y + pDef->m_Colour.z) * OV_LIGHT_THIRD);
    text.Append(part);
    // This flag is a negative one, so the text appears when it is clear, unlike the flags tested
    // below.
    if (!(f & OV_LIGHT_NO_RAY_CAST))
        text.AppendCString("AllowRayCast");
    if (f & OV_LIGHT_ALLOW_RUNTIME_ENTITY)
        text.AppendCString(",RunTimeLightEntity");
    if (f & OV_LIGHT_ALLOW_RUNTIME_AREA)
        text.AppendCString(",RuntimeLightArea");
    if (f & OV_LIGHT_MOOD_ENTITY)
        text.AppendCString(",MoodLightEntity");
    if (f & OV_LIGHT_MOOD_AREA)
        text.AppendCString(",MoodLightArea");
    if (f & OV_LIGHT_ALLOW_SHADOW_CAST)
        text.AppendCString(",ShadowCast");
    if (f & OV_LIGHT_SCOPE_LOCAL)
        text.AppendCString(",Scope:ParentRenderable");
    if (f & OV_LIGHT_SCOPE_PARENT_AREA)
        text.AppendCString(",Scope:ParentArea");
    if (!(f & (OV_LIGHT_SCOPE_LOCAL | OV_LIGHT_SCOPE_PARENT_AREA)))
        text.AppendCString(",Scope:Global");
    part.Format("\nLight Colour:\nR:%f\nG:%f\nB:%f", pDef->m_Colour.x, pDef->m_Colour.y, pDef->m_Colour.z);
    text.Append(part);
    if (f & OV_LIGHT_ALLOW_SHADOW_CAST)
    {
        part.Format("\nShadow Intensity:%f\nShadow Ambient Colour Blend:%f\nShadow Radius(m):%f",
                    pDef->m_fShadowIntensity, pDef->m_fShadowAmbientColourBlend, pDef->m_fShadowRadius);
        text.Append(part);
    }
    return text;
}
