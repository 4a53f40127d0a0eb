// The meta-model builders: one routine that writes a model definition into a store as objects of
// the built-in model (the model object, one description per class, per own attribute and per
// containment rule, each under a fixed uid) and gives the store's meta-model one prototype per
// concrete class; and the two models built with it at start-up.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MValue.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/models/MetaModelDefinition.h"

#include <cstdint>

namespace vorlund::models {

// Writes the definition into the store's meta-model store, in the definition's order: every
// object after its parent, each put in its own transaction. Nothing is caught: an exception
// leaves what was stored before it.
void buildMetaModel(const MSimpleSharedPointer<MetaObjectStore> &store,
                    const MetaModelDefinition &definition);

// The SensorModel into the sensor store, the GLDrawModel into the OpenGL store.
void buildSensorModel(const MSimpleSharedPointer<MetaObjectStore> &store);
void buildGLDrawModel(const MSimpleSharedPointer<MetaObjectStore> &store);

// The built-in type Reference {1, type name, 0} of a value type code; throws 0x40000016 for
// any code that names no storable type, the empty code included.
Reference typeReferenceOfCode(int32_t typeCode);

// A DateTime value read from a local-time text; a text that is no date gives the zero date-time.
MValue dateTimeFromText(const MStringCRef &text);

} // namespace vorlund::models
