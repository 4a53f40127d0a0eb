/*
 * Answers class questions for the store that owns it: which classes exist, their superclasses and
 * child classes, their descriptions, and how to make a new object. Classes of the built-in model
 * are fixed in code: the builtInClasses table and builtInChildClasses. Classes of other models are
 * MetaObject descriptions held in the owning store and found through queries on _store. Superclass
 * and child-class lists are cached per class key under _cacheMutex, and so are prototypes
 * registered for createObject. Every error is thrown as a MetaStoreException through
 * failInMetaModel.
 */
#include "vorlund/metaobject/impl/MetaObjectMetaModelImpl.h"

#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/metaobject/MCriterionComparator.h"
#include "vorlund/metaobject/MCriterionOr.h"
#include "vorlund/metaobject/MCriterionVoid.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/model/Element.h"
#include "vorlund/metaobject/model/MetaObject.h"
#include "vorlund/metaobject/model/MetaObjectModel.h"
#include "vorlund/metaobject/model/PartOf.h"

#include <string_view>

namespace vorlund {

namespace {

// Every exception thrown here carries this source name together with the number given to
// failInMetaModel.
constexpr const char *metaModelSource = "vorlund/metaobject/impl/MetaObjectMetaModelImpl";

// Marked noreturn, so callers such as createObject and builtInChildClasses can end on this call
// without a return.
[[noreturn]] void failInMetaModel(int32_t code, int32_t line) {
    throw MetaStoreException(code, metaModelSource, line);
}

namespace vocabulary = BuiltInModelVocabulary;

// A Reference with class name and instance id stands for its class.
Reference keyOf(const Reference &reference) {
    // Example: model 3, type "Order", instance 7 becomes (3, "Order", 0). All instances of one
    // class therefore share one cache entry and one class lookup.
    return reference.isObject() ? Reference(reference.modelId, reference.type, 0) : reference;
}

// The built-in classes' descriptions, which are not stored objects.
struct BuiltInClass {
    // Refers to the vocabulary's own constant, so the entry is tied to that static.
    const Reference &type;
    // The instance id that getClassObject gives the description it builds, and by which
    // getClassReferenceOf recognises a built-in description.
    MUniqueId descriptionId;
    // Copied into the built description's maxOccurs.
    int32_t maxOccurs;
};
// One entry per built-in class. findBuiltInClass and getClassReferenceOf scan it in order.
const BuiltInClass builtInClasses[] = {
    {vocabulary::MetaObjectModel::type, static_cast<MUniqueId>(0xc01ed410ddd81fd0ull), -1},
    {vocabulary::MetaObject::type, static_cast<MUniqueId>(0xde0c3779f1752fe8ull), 0},
    {vocabulary::PartOf::type, static_cast<MUniqueId>(0x88a85258badd7b3cull), 0},
    {vocabulary::Element::type, static_cast<MUniqueId>(0xd4e0c53350bdb308ull), 0},
};

// Returns the first entry whose type matches by sameType, or null. The pointer is into the static
// table, so it stays valid.
const BuiltInClass *findBuiltInClass(const Reference &classReference) {
    for (const BuiltInClass &builtIn : builtInClasses) {
        if (builtIn.type.sameType(classReference)) {
            return &builtIn;
        }
    }
    return nullptr;
}

// Makes a fresh vector on each call, so no two calls share a list.
MetaObjectMetaModel::ReferenceList listOf(std::initializer_list<Reference> references) {
    return MetaObjectMetaModel::ReferenceList(new MSimpleVector<Reference>(references));
}

} // namespace

MetaObjectMetaModelImpl::MetaObjectMetaModelImpl(const MSimpleSharedPointer<MetaObjectStore> &owner)
    : _modelStore(owner), _store(owner) {}

MetaObjectMetaModel::ReferenceList
MetaObjectMetaModelImpl::cached(const MSimpleHashtable<Reference, ReferenceList> &table,
                                const Reference &key) const {
    // The lock covers only the lookup. A miss returns an empty ReferenceList, which the callers'
    // if-tests read as false.
    MThreadMutexLock lock(_cacheMutex);
    const ReferenceList *list = table.findValue(key);
    return list ? *list : ReferenceList();
}

void MetaObjectMetaModelImpl::cache(MSimpleHashtable<Reference, ReferenceList> &table,
                                    const Reference &key, const ReferenceList &list) {
    MThreadMutexLock lock(_cacheMutex);
    // Overwrites any list already stored for the key. Two threads that miss at the same time both
    // compute a list, and the last one written stays.
    table[key] = list;
}

void MetaObjectMetaModelImpl::registerPrototype(const Reference &classReference,
                                                const ObjectHandle &prototype) {
    // A later registration for the same class replaces the earlier one. createObject looks
    // prototypes up under classReference.getTypeReference(), so only a prototype registered under
    // that form is found.
    MThreadMutexLock lock(_cacheMutex);
    _prototypes[classReference] = prototype;
}

MetaObjectMetaModel::ObjectHandle
MetaObjectMetaModelImpl::createObject(const Reference &classReference) {
    return createObject(Reference(), classReference);
}

MetaObjectMetaModel::ObjectHandle
MetaObjectMetaModelImpl::createObject(const Reference &parent, const Reference &classReference) {
    const Reference type = classReference.getTypeReference();
    ObjectHandle prototype;
    {
        // Only the lookup is locked. The clone below runs without the lock.
        MThreadMutexLock lock(_cacheMutex);
        if (const ObjectHandle *found = _prototypes.findValue(type)) {
            prototype = *found;
        }
    }
    // A prototype skips every check below. The clone gets the given parent and the instance id of
    // classReference.
    if (prototype) {
        ObjectHandle object = prototype->clone();
        object->setPartOf(parent);
        object->setInstanceId(classReference.instanceId);
        return object;
    }
    // The parent must be none or a reference to one object.
    if (!parent.isNone() && !parent.isObject()) {
        failInMetaModel(MetaStoreException::objectReferenceRequired, 101);
    }
    // Without a prototype, only classes whose modelId is 1 can be made. Any other modelId throws
    // classNotUsableHere.
    if (classReference.modelId != 1) {
        failInMetaModel(MetaStoreException::classNotUsableHere, 135);
    }
    if (!parent.isNone() && parent.modelId != classReference.modelId) {
        failInMetaModel(MetaStoreException::parentInOtherModel, 113);
    }
    const MUniqueId instanceId = classReference.instanceId;
    // A MetaObjectModel is built without the parent.
    if (type.sameType(vocabulary::MetaObjectModel::type)) {
        return ObjectHandle(new model::MetaObjectModel(instanceId));
    }
    if (type.sameType(vocabulary::MetaObject::type)) {
        return ObjectHandle(new model::MetaObject(parent, instanceId));
    }
    if (type.sameType(vocabulary::Element::type)) {
        return ObjectHandle(new model::Element(parent, instanceId));
    }
    if (type.sameType(vocabulary::PartOf::type)) {
        return ObjectHandle(new model::PartOf(parent, instanceId));
    }
    // A type in model 1 that is none of the four built-in classes ends here.
    failInMetaModel(MetaStoreException::noSuchBuiltInClass, 132);
}

bool MetaObjectMetaModelImpl::isKindOf(const MetaObject &object, const Reference &classReference) {
    return isKindOf(object.getReference(), classReference);
}

bool MetaObjectMetaModelImpl::isKindOf(const ObjectHandle &object,
                                       const Reference &classReference) {
    return isKindOf(object->getReference(), classReference);
}

bool MetaObjectMetaModelImpl::isKindOf(const Reference &object, const Reference &classReference) {
    // A built-in class never matches an object outside the built-in model. This also skips the
    // superclass lookup for such objects.
    if (classReference.modelId == vocabulary::modelKey && object.modelId != vocabulary::modelKey) {
        return false;
    }
    if (object.sameType(classReference)) {
        return true;
    }
    // Throws if the object's modelId is -1 or if its class has no description.
    const ReferenceList superclasses = getSuperclasses(object);
    for (const Reference &superclass : *superclasses) {
        if (superclass.sameType(classReference)) {
            return true;
        }
    }
    return false;
}

MetaObjectMetaModel::ReferenceList
MetaObjectMetaModelImpl::getSuperclasses(const Reference &classReference) {
    if (classReference.modelId == -1) {
        failInMetaModel(MetaStoreException::modelRequired, 242);
    }
    const Reference key = keyOf(classReference);
    // A cached list is returned before the description lookup, so a hit never throws.
    if (ReferenceList list = cached(_superclassCache, key)) {
        return list;
    }
    const ObjectHandle description = getClassObject(key);
    if (!description) {
        failInMetaModel(MetaStoreException::notFoundOrMalformed, 267);
    }
    // Built-in classes have no superclasses. This empty list is not cached. The getClassObject
    // call above has already thrown for an unknown built-in name.
    if (key.modelId == vocabulary::modelKey) {
        return listOf({});
    }
    // Up the chain of descriptions in a loop, not by asking each superclass in turn, so that a
    // long chain does not nest calls; a superclass whose list is known ends the walk.
    ReferenceList list = listOf({});
    ObjectHandle current = description;
    // A description's superclass is the MetaObject description it is part of. Example: C is part
    // of B, B of A, A of a model, so C's list becomes [B, A]. If B's list [A] is already cached, C
    // gets B, then A from the cache, and the walk stops.
    while (current->getPartOf().type == vocabulary::MetaObject::className) {
        const ObjectHandle parent = _store->get(current->getPartOf());
        if (!parent) {
            failInMetaModel(MetaStoreException::notFoundOrMalformed, 284);
        }
        const Reference superclass = getClassReference(parent);
        list->append(superclass);
        if (const ReferenceList known = cached(_superclassCache, superclass)) {
            for (const Reference &further : *known) {
                list->append(further);
            }
            break;
        }
        current = parent;
    }
    // Only the class that was asked about is cached. The superclasses met on the way are not.
    cache(_superclassCache, key, list);
    return list;
}

MetaObjectMetaModel::ReferenceList
MetaObjectMetaModelImpl::builtInChildClasses(const Reference &key, int32_t line) {
    // An empty type is the root, whose only child class is MetaObjectModel.
    if (key.type.empty()) {
        return listOf({vocabulary::MetaObjectModel::type});
    }
    if (key.sameType(vocabulary::MetaObjectModel::type)) {
        return listOf({vocabulary::MetaObject::type});
    }
    if (key.sameType(vocabulary::MetaObject::type)) {
        return listOf(
            {vocabulary::PartOf::type, vocabulary::Element::type, vocabulary::MetaObject::type});
    }
    if (key.sameType(vocabulary::PartOf::type) || key.sameType(vocabulary::Element::type)) {
        return listOf({});
    }
    // Throws with the caller's number, so getChildClasses and getBuiltInChildClasses report
    // different positions.
    failInMetaModel(MetaStoreException::notFoundOrMalformed, line);
}

MetaObjectMetaModel::ReferenceList
MetaObjectMetaModelImpl::getChildClasses(const Reference &parent) {
    const Reference key = keyOf(parent);
    if (ReferenceList list = cached(_childClassCache, key)) {
        return list;
    }
    if (key.modelId == vocabulary::modelKey) {
        // Built-in answers come from builtInChildClasses and are not cached.
        return builtInChildClasses(key, 357);
    }
    ReferenceList list = listOf({});
    if (!key.type.empty()) {
        // Owners of the PartOfs that name the class or one of its superclasses.
        const ReferenceList superclasses = getSuperclasses(key);
        MSimpleVector<MCriterion> criteria;
        // i runs up to size inclusive: 0 is the class itself and i ≥ 1 is superclass i-1. With two
        // superclasses there are three lookups. A class with no stored description adds no
        // criterion.
        for (uint32_t i = 0; i <= superclasses->size(); ++i) {
            const ObjectHandle description = getClassObject(i == 0 ? key : (*superclasses)[i - 1]);
            if (description) {
                criteria.append(MCriterionComparator(vocabulary::PartOf::typeAttribute, '=',
                                                     MValue(description->getReference())));
            }
        }
        criteria.append(MCriterionVoid());
        const MCriterionOr anyOfThem(criteria.data());
        // Searches the whole store for PartOfs that name any of these descriptions. Results are
        // ordered by creation date, so the child classes come out in that order.
        const MetaObjectList partOfs =
            _store->query(Reference(), vocabulary::PartOf::type, false, anyOfThem, 0, -1,
                          vocabulary::PartOf::creationDateAttributeText);
        // A rule without an owner, or whose owner describes no class of a model, names nothing.
        for (const ObjectHandle &partOf : *partOfs) {
            const Reference &ownerReference = partOf->getPartOf();
            const ObjectHandle owner =
                ownerReference.isObject() ? _store->get(ownerReference) : ObjectHandle();
            Reference ownerClass;
            if (owner && findClassReference(owner, ownerClass)) {
                list->append(ownerClass);
            }
        }
    } else {
        // Top-level classes of the model: those whose maxOccurs is not 0.
        const MCriterionComparator mayStandAtTop(vocabulary::MetaObject::maxOccursAttribute, '!',
                                                 MValue(int32_t(0)));
        const MetaObjectList descriptions =
            _store->query(Reference(), vocabulary::MetaObject::type, false, mayStandAtTop, 0, -1,
                          vocabulary::MetaObject::creationDateAttributeText);
        for (const ObjectHandle &description : *descriptions) {
            Reference classReference;
            // The query spans every model, so only descriptions of the key's model are kept.
            if (findClassReference(description, classReference) &&
                classReference.modelId == key.modelId) {
                list->append(classReference);
            }
        }
    }
    cache(_childClassCache, key, list);
    return list;
}

MetaObjectMetaModel::ReferenceList
MetaObjectMetaModelImpl::getBuiltInChildClasses(const Reference &parent) {
    const Reference key = keyOf(parent);
    // Any model other than 1 gets an empty list rather than an exception.
    if (key.modelId != 1) {
        return listOf({});
    }
    return builtInChildClasses(key, 471);
}

MetaObjectMetaModel::ObjectHandle
MetaObjectMetaModelImpl::getClassObject(const Reference &classReference) {
    // Needs both a model and a class name. The instance id is not checked.
    if (classReference.modelId == -1 || classReference.type.empty()) {
        failInMetaModel(MetaStoreException::classReferenceRequired, 503);
    }
    if (classReference.modelId == vocabulary::modelKey) {
        const BuiltInClass *builtIn = findBuiltInClass(classReference);
        if (!builtIn) {
            failInMetaModel(MetaStoreException::notFoundOrMalformed, 545);
        }
        // Built-in descriptions are not stored. A new one is built on each call, with the built-in
        // model object as parent and the table's id and maxOccurs, so changes to it do not last.
        auto *description = new model::MetaObject(Reference(vocabulary::MetaObjectModel::type, 1),
                                                  builtIn->descriptionId);
        ObjectHandle handle(description);
        description->setName(builtIn->type.type);
        description->maxOccurs = builtIn->maxOccurs;
        return handle;
    }
    const MCriterionComparator named(vocabulary::MetaObject::nameAttribute, '=',
                                     MValue(classReference.type));
    // Names can repeat across models. The first description whose chain reaches a model with the
    // same modelId wins, and no match returns an empty handle rather than throwing.
    const MetaObjectList descriptions = _store->query(Reference(), vocabulary::MetaObject::type,
                                                      false, named, 0, -1, MStringCRef());
    for (const ObjectHandle &description : *descriptions) {
        Reference described;
        if (findClassReference(description, described) &&
            described.modelId == classReference.modelId) {
            return description;
        }
    }
    return ObjectHandle();
}

Reference MetaObjectMetaModelImpl::getClassReference(const ObjectHandle &description) {
    if (!description) {
        // A null description gives an empty Reference rather than an exception.
        return Reference();
    }
    Reference classReference;
    if (!findClassReference(description, classReference)) {
        // Here a description whose chain reaches no model object counts as an internal error.
        // findClassReference itself would only return false.
        failInMetaModel(MetaStoreException::internalError, 595);
    }
    return classReference;
}

bool MetaObjectMetaModelImpl::findClassReference(const ObjectHandle &description,
                                                 Reference &classReference) {
    ObjectHandle current = description;
    // Climbs through part-of parents until it reaches an object whose type is the MetaObjectModel
    // class name. The climb fails if a parent is not an object reference or is not in the store.
    while (current->getReference().type != vocabulary::MetaObjectModel::className) {
        const Reference &parent = current->getPartOf();
        ObjectHandle next = parent.isObject() ? _store->get(parent) : ObjectHandle();
        if (!next) {
            return false;
        }
        current = next;
    }
    const int32_t nameIndex = description->indexOfAttribute(vocabulary::MetaObject::nameAttribute);
    // The model id is the instance id of the model object at the top of the chain, and the class
    // name is the name attribute of the original description.
    classReference = Reference(current->getInstanceId(),
                               description->getAttribute(nameIndex).getIdentifier(), 0);
    return true;
}

Reference MetaObjectMetaModelImpl::getClassReferenceOf(const Reference &description) {
    // Only descriptions with modelId 1 are accepted, and they need a type and a nonzero instance
    // id.
    if (description.modelId != 1) {
        failInMetaModel(MetaStoreException::notFoundOrMalformed, 639);
    }
    if (description.type.empty() || description.instanceId == 0) {
        failInMetaModel(MetaStoreException::objectReferenceRequired, 651);
    }
    if (description.type == vocabulary::MetaObject::className) {
        // Built-in descriptions are not in the store, so they are recognised by their table id
        // before any store lookup.
        for (const BuiltInClass &builtIn : builtInClasses) {
            if (builtIn.descriptionId == description.instanceId) {
                return builtIn.type;
            }
        }
    }
    // Any other description must exist in the store. Its class is then found by climbing its
    // chain.
    const ObjectHandle stored = _store->get(description);
    if (!stored) {
        failInMetaModel(MetaStoreException::notFoundOrMalformed, 674);
    }
    return getClassReference(stored);
}

} // namespace vorlund
