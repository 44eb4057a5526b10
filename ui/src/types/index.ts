// Record types as they cross the command bridge, from the contract written
// from the core's record descriptions (generated/contract.ts).
export type {
  AppSettings,
  BloodType,
  DeletedItem,
  DeletedKind,
  DueItem,
  DueSource,
  DueState,
  FamilyMember,
  Gender,
  HealthSummary,
  MeasurementContext,
  MedicalRecord,
  RecurringItem,
  RecordType,
  Relationship,
  RhFactor,
  VitalSign,
} from "../generated/contract";
