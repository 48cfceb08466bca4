// Every fuzz target: OV_FUZZ_TARGET(name) for each, the name being the target's
// "fuzz_<name>" and its seed folder's. Included with the macro defined.
OV_FUZZ_TARGET(def_image)
OV_FUZZ_TARGET(project)
OV_FUZZ_TARGET(script_source)
OV_FUZZ_TARGET(script_binary)
OV_FUZZ_TARGET(pack_description)
OV_FUZZ_TARGET(image_dump)
OV_FUZZ_TARGET(mdl_particles)
OV_FUZZ_TARGET(circuit)
OV_FUZZ_TARGET(objectives)
OV_FUZZ_TARGET(eco_items)
OV_FUZZ_TARGET(tweaker_profile)
OV_FUZZ_TARGET(speech_ids)
