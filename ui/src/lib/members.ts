import type { FamilyMember } from "../types";

/**
 * The member that becomes current when none is: the first one marked
 * default in list order, else the first of the list; undefined for none.
 */
export function chooseCurrentMember(members: readonly FamilyMember[]): FamilyMember | undefined {
  return members.find((member) => member.is_default) ?? members[0];
}
